// The tag reference, written from the tag table.
#include "check/TagReference.h"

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

// "`id` (required), `file`": the attributes in the order of the tag's row.
std::string Attributes(const TagInfo& info)
{
    std::string text;
    bool others = false;
    for (const TagAttribute& attribute : info.attributes) {
        if (std::string(attribute.name) == "*") {
            others = true;
            continue;
        }
        if (!text.empty())
            text += ", ";
        text += "`" + std::string(attribute.name) + "`";
        if (attribute.required)
            text += " (required)";
    }
    if (others)
        text += text.empty() ? "any (not listed)" : ", others (not listed)";
    else if (text.empty())
        text = "none";
    return text;
}

// The save records that keep the tag: "page", "layer, loop"..., or "" for none.
std::string Records(TagHistory history)
{
    static const std::pair<TagHistory, const char*> kNames[] = {
        {kHistoryPage, "page"}, {kHistoryLayer, "layer"}, {kHistoryMusic, "music"}, {kHistoryLoop, "loop"}};
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (history & bit)
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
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
           "attributes a tag does not list. *Saved in* names the records of a game save that keep the\n"
           "tag, so that loading the save runs it again: the page of text, the layers, the music playing\n"
           "or the looping sounds.\n";
    for (const auto& [subsystem, names] : bySubsystem) {
        out += "\n## " + subsystem + "\n\n";
        out += "| Tag | Attributes | What it does | Saved in |\n|---|---|---|---|\n";
        for (const std::string& name : names) {
            const TagInfo& info = tags.Info(name);
            out += "| `" + name + "` | " + Attributes(info) + " | " +
                   Escape(info.description ? info.description : "") + " | " + Records(info.history) + " |\n";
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
