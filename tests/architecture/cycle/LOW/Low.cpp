// A lower library that reads a higher one.
#include "HIGH/High.h"
