// The engine's command-line syntax.
#include "CONFIG/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace velmora {

// Turns a command line into a map whose keys are switch names without their leading character, or
// running numbers for positional words. One parser scans raw text and handles quotes itself; the
// other takes words already split and asks the file system to tell switches from paths.
static bool IsSwitchChar(char c)
{
    return c == '/' || c == '-';
}

StringMap ParseCommandLine(const std::string& text)
{
    StringMap arguments;
    size_t i = 0;
    int positional = 0;
    const size_t n = text.size();
    auto skipSpaces = [&]() {
        while (i < n && text[i] == ' ')
            ++i;
    };
    while (true) {
        skipSpaces();
        if (i >= n)
            break;
        std::string key;
        if (IsSwitchChar(text[i])) {
            ++i;
            while (i < n && text[i] != ' ')
                key += text[i++];
            if (i < n) {
                skipSpaces();
                if (i < n && IsSwitchChar(text[i])) {
                    // The position stays on the next switch: "-a -b 1" gives a = "" and b = "1". A
                    // value that begins with "-" or "/" therefore needs quotes.
                    arguments[key] = std::string();
                    continue;
                }
            }
        } else {
            key = std::to_string(positional++);
        }
        char delimiter = ' ';
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            delimiter = text[i];
            ++i;
        }
        std::string value;
        // An unclosed quote takes the rest of the text.
        while (i < n && text[i] != delimiter)
            value += text[i++];
        if (i < n) {
            ++i;
            skipSpaces();
        }
        arguments[key] = value;
    }
    return arguments;
}

static bool IsSwitchWord(const std::string& word)
{
    if (word.size() < 2)
        return false;
    if (word[0] == '-')
        return true;
    if (word[0] != '/')
        return false;
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it yields false, so the word
    // counts as a switch.
    return word.find('/', 1) == std::string::npos && !std::filesystem::exists(word, error);
}

StringMap ParseArguments(const std::vector<std::string>& words)
{
    StringMap arguments;
    int positional = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (IsSwitchWord(word)) {
            std::string value;
            if (i + 1 < words.size() && !IsSwitchWord(words[i + 1]))
                value = words[++i];
            arguments[word.substr(1)] = value;
        } else {
            arguments[std::to_string(positional++)] = word;
        }
    }
    return arguments;
}

}  // namespace velmora
