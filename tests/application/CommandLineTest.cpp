// The engine's command-line syntax, on text and on shell-split words.
#include "CONFIG/CommandLine.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CommandLine, ParsesSwitchesValuesAndPositionalWords)
{
    // A switch takes the next word as its value unless that word is a switch too, and a repeated
    // switch keeps its last value. Positional words are numbered from 0 among themselves: in "-fsr
    // game 'my save'" the word "game" belongs to fsr, so "my save" gets key "0". Quotes hold
    // spaces together, and a missing closing quote runs to the end.
    struct Case {
        const char* text;
        StringMap expected;
    } cases[] = {
        {"", {}},
        {"-fsr", {{"fsr", ""}}},
        {"/s", {{"s", ""}}},
        {"-w 1024 -h 768", {{"w", "1024"}, {"h", "768"}}},
        {"a b", {{"0", "a"}, {"1", "b"}}},
        {"\"x y\" z", {{"0", "x y"}, {"1", "z"}}},
        {"-fsr game 'my save'", {{"fsr", "game"}, {"0", "my save"}}},
        {"-a -b", {{"a", ""}, {"b", ""}}},
        {"-a   -b  v", {{"a", ""}, {"b", "v"}}},
        {"/p 1234", {{"p", "1234"}}},
        {"  lead  trail  ", {{"0", "lead"}, {"1", "trail"}}},
        {"-x 1 -x 2", {{"x", "2"}}},
        {"'unterminated value", {{"0", "unterminated value"}}},
        {"-k \"a b\" c", {{"k", "a b"}, {"0", "c"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.text), c.expected) << c.text;
}

TEST(CommandLine, ShellWordsFollowTheSameRules)
{
    // The words arrive already split, so "my game folder" stays one word without quotes. A slash
    // is ambiguous here: /s and /p are switches, while /tmp and longer paths are positional.
    struct Case {
        std::vector<std::string> words;
        StringMap expected;
    } cases[] = {
        {{"game", "-frames", "600", "-fixedstep", "-headless"},
         {{"0", "game"}, {"frames", "600"}, {"fixedstep", ""}, {"headless", ""}}},
        {{"-fsr", "game"}, {{"fsr", "game"}}},
        {{"my game folder", "-log", "3"}, {{"0", "my game folder"}, {"log", "3"}}},
        // An absolute path is a positional word, not a switch.
        {{"/tmp", "-log", "2"}, {{"0", "/tmp"}, {"log", "2"}}},
        {{"/usr/share/games/x", "/s"}, {{"0", "/usr/share/games/x"}, {"s", ""}}},
        {{"/p", "77"}, {{"p", "77"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseArguments(c.words), c.expected);
}

}  // namespace
}  // namespace velmora
