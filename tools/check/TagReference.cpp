// The tag reference, written from the tag table and the parser's required attributes.
#include "check/TagReference.h"

#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CTagTable.h"

#include <algorithm>
#include <map>

namespace velmora {

namespace {

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|' || c == '*' || c == '_' || c == '<' || c == '>')
            out += '\\';
        out += c;
    }
    return out;
}

// "`id`**\***, `file`": required attributes first, marked; then the rest of the list.
std::string Attributes(const std::string& name, const TagInfo& info)
{
    std::vector<std::string> required = CKelParser::RequiredAttributes(name);
    std::vector<std::string> all = required;
    if (info.attributes) {
        for (const std::string& word : CTagTable::SplitWords(info.attributes)) {
            if (std::find(all.begin(), all.end(), word) == all.end())
                all.push_back(word);
        }
    }
    std::string text;
    for (const std::string& word : all) {
        if (!text.empty())
            text += ", ";
        text += "`" + word + "`";
        if (std::find(required.begin(), required.end(), word) != required.end())
            text += " (required)";
    }
    if (!info.attributes)
        text += text.empty() ? "any (not listed)" : ", others (not listed)";
    else if (text.empty())
        text = "none";
    return text;
}

}  // namespace

std::string WriteTagReference(const CTagTable& tags)
{
    std::map<std::string, std::vector<std::string>> bySubsystem;
    for (const std::string& name : tags.Names()) {
        const char* subsystem = tags.Info(name).subsystem;
        bySubsystem[subsystem ? subsystem : "(no subsystem)"].push_back(name);
    }
    std::string out;
    out += "# Tag reference\n\n";
    out += "Generated from the engine's tag table by `make tags` (`velmora -tags docs/tags.md -headless`);\n"
           "do not edit by hand. Every tag the engine registers is here, grouped by the subsystem that\n"
           "owns it. Attributes marked *(required)* must be present, or the tag is dropped with an error;\n"
           "a value that begins with `$` is an expression. A tag name nobody registers is a macro call\n"
           "(a label of `macro.iet` or of a file added with `macroadd`). `velmora-check GAME` reports\n"
           "attributes a tag does not list.\n";
    for (const auto& [subsystem, names] : bySubsystem) {
        out += "\n## " + subsystem + "\n\n";
        out += "| Tag | Attributes | What it does |\n|---|---|---|\n";
        for (const std::string& name : names) {
            const TagInfo info = tags.Info(name);
            out += "| `" + name + "` | " + Attributes(name, info) + " | " +
                   Escape(info.description ? info.description : "") + " |\n";
        }
    }
    return out;
}

std::vector<std::string> IncompleteTags(const CTagTable& tags)
{
    std::vector<std::string> missing;
    for (const std::string& name : tags.Names()) {
        const TagInfo info = tags.Info(name);
        if (!info.description || !*info.description)
            missing.push_back(name + ": no description");
        if (!info.subsystem || !*info.subsystem)
            missing.push_back(name + ": no subsystem");
    }
    return missing;
}

}  // namespace velmora
