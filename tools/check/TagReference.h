// The tag reference: every tag of the wired engine, written as Markdown for authors.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class CTagTable;

// The whole docs/tags.md: tags grouped by subsystem, each with its description, its attributes
// (required ones marked) and the save records that keep it; then the var system functions.
std::string WriteTagReference(const CTagTable& tags);

// Tags and var functions registered without a description, an owning subsystem or an
// attribute's meaning, one "name: what is missing" each; empty when the reference is complete.
std::vector<std::string> IncompleteTags(const CTagTable& tags);

}  // namespace velmora
