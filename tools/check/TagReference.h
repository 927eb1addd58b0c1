// The tag reference: every tag of the wired engine, written as Markdown for authors.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class CTagTable;

// The whole docs/tags.md: tags grouped by subsystem, each with its description, its attributes
// (required ones marked) and the save records that keep it.
std::string WriteTagReference(const CTagTable& tags);

// Tags registered without a description or an owning subsystem, one "name: what is missing"
// each; empty when the reference is complete.
std::vector<std::string> IncompleteTags(const CTagTable& tags);

}  // namespace velmora
