// The assignment tag `var`: its plain form, which stores a string.
#pragma once

#include "BASE/CAttributeMap.h"

namespace velmora {

class CKelVariables;

// `var` with `name` and `data` stores the text of `data` (already dereferenced by the
// dispatcher when it began with '$') in `name` through the store's SetString, whatever else
// the tag says. Returns true when the tag is not of this form (no `name` or no `data`), so that
// the caller goes on with the built-in functions selected by `system`.
bool ApplyVarTag(CKelVariables& store, const CAttributeMap& attributes);

}  // namespace velmora
