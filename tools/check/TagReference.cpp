// The tag reference, written from the tag table.
#include "check/TagReference.h"

#include "SCRIPT/CTagTable.h"

#include <map>
#include <string_view>
#include <utility>

namespace velmora {

namespace {

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|' || c == '*' || c == '_' || c == '<' || c == '>' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

bool IsOthers(const TagAttribute& attribute) { return std::string_view(attribute.name) == "*"; }

// One attribute a line in the cell, in the order of the tag's row:
// "`id` (required): the layer's path<br>`file`: ...", "any other: ..." for a listed "*".
std::string Attributes(const TagInfo& info)
{
    std::string text;
    for (const TagAttribute& attribute : info.attributes) {
        if (!text.empty())
            text += "<br>";
        if (IsOthers(attribute))
            text += info.attributes.size() == 1 ? "any" : "any other";
        else
            text += "`" + std::string(attribute.name) + "`";
        if (attribute.Required())
            text += " (required)";
        if (attribute.meaning)
            text += ": " + Escape(attribute.meaning);
        if (attribute.values) {
            const std::vector<std::string> words = CTagTable::SplitWords(attribute.values);
            for (size_t i = 0; i < words.size(); ++i)
                text += (i == 0 ? ", one of `" : i + 1 == words.size() ? " or `" : ", `") + words[i] + "`";
        }
    }
    return text.empty() ? "none" : text;
}

// The save records that keep the tag: "page", "layer, loop"..., or "" for none; and whether a
// handler restored from a save may start it.
std::string Records(TagSave history)
{
    static const std::pair<TagSave, const char*> kNames[] = {
        {kHistoryPage, "page"}, {kHistoryLayer, "layer"}, {kHistoryMusic, "music"}, {kHistoryLoop, "loop"},
        {kHistoryKeys, "keys"}, {kHistoryEvents, "events"}};
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (history & bit)
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
    if (!(history & kSafeFromSave))
        text += (text.empty() ? "" : "; ") + std::string("never from a save");
    return text;
}

// "name: what is missing" for a row without its line, its owner or an attribute's meaning.
void CheckRow(const std::string& name, const TagInfo& info, std::vector<std::string>& missing)
{
    if (!info.description || !*info.description)
        missing.push_back(name + ": no description");
    if (!info.subsystem || !*info.subsystem)
        missing.push_back(name + ": no subsystem");
    for (const TagAttribute& attribute : info.attributes) {
        if (!attribute.meaning || !*attribute.meaning)
            missing.push_back(name + ": attribute " + attribute.name + " has no meaning");
    }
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
           "owns it, with every attribute it reads. Attributes marked *(required)* must be present, or the\n"
           "tag is dropped with an error; a `*` in a name stands for a number (`key*`: `key0`, `key1`...).\n"
           "A value that begins with `$` is an expression. A tag name nobody registers is a macro call\n"
           "(a label of `macro.iet` or of a file added with `macroadd`). `velmora-check GAME` reports\n"
           "attributes a tag does not read. *Saved in* names the records of a game save that keep the\n"
           "tag, so that loading the save runs it again (the page of text, the layers, the music playing,\n"
           "the looping sounds), or set it again (the key bindings, the system events' handlers). A tag\n"
           "marked *never from a save* is one a handler restored from a save may not start: a save that\n"
           "would (a key, an event, a layer or a link handler naming it, or a queued block) is refused.\n";
    for (const auto& [subsystem, names] : bySubsystem) {
        out += "\n## " + subsystem + "\n\n";
        out += "| Tag | Attributes | What it does | Saved in |\n|---|---|---|---|\n";
        for (const std::string& name : names) {
            const TagInfo& info = tags.Info(name);
            out += "| `" + name + "` | " + Attributes(info) + " | " +
                   Escape(info.description ? info.description : "") + " | " + Records(info.save) + " |\n";
        }
    }
    out += "\n## var system functions\n\n"
           "`[var name=N system=F ...]` without `data` runs function F, which stores its result in `N` (or\n"
           "in variables whose names begin with `N.`). It reads `name` and these attributes besides.\n\n";
    out += "| `system` | Attributes | What it stores |\n|---|---|---|\n";
    for (const std::string& name : tags.FunctionNames()) {
        const TagInfo& info = tags.FunctionInfo(name);
        out += "| `" + name + "` | " + Attributes(info) + " | " + Escape(info.description ? info.description : "") +
               " |\n";
    }
    return out;
}

std::vector<std::string> IncompleteTags(const CTagTable& tags)
{
    std::vector<std::string> missing;
    for (const std::string& name : tags.Names())
        CheckRow(name, tags.Info(name), missing);
    for (const std::string& name : tags.FunctionNames())
        CheckRow("var system=" + name, tags.FunctionInfo(name), missing);
    return missing;
}

}  // namespace velmora
