// A higher library.
#include "LOW/Low.h"
