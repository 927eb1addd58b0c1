// The captions file's table: which line a sound's name finds.
#include "SOUND/SoundCaptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(SoundCaptions, ANameFindsItsOwnLineThenOneOfTheSameStem)
{
    CSoundCaptions captions;
    const std::vector<int32_t> skipped = captions.Parse(
        "\xEF\xBB\xBF# a comment\r\n"
        "sound/door.ogg\tThe door creaks\r\n"
        "sound/door.wav\tA wooden door\n"
        "\n"
        "Sound\\Rain\t  Rain on the roof  \n"
        "   \tno name\n"
        "bgm/theme\n"
        // 表 in Shift_JIS ends in the byte of a backslash, which is not a folder's slash.
        "\x95\x5C.ogg\tA table\n");
    EXPECT_EQ(skipped, (std::vector<int32_t>{6, 7}));
    struct Case {
        const char* name;
        const char* caption;  // null: none
    } cases[] = {
        {"sound/door.ogg", "The door creaks"},
        {"sound/door.wav", "A wooden door"},
        {"sound/door", "The door creaks"},      // the first line of the stem
        {"SOUND\\DOOR.WAV", "A wooden door"},
        {"sound/door.opus", "The door creaks"},
        {"sound/rain.ogg", "Rain on the roof"},
        {"sound/rain", "Rain on the roof"},
        {"sound/doors", nullptr},
        {"door", nullptr},
        {"bgm/theme", nullptr},
        {"\x95\x5C", "A table"},
        {"\x95/.ogg", nullptr},
    };
    for (const Case& c : cases) {
        const std::string* found = captions.Find(c.name);
        EXPECT_EQ(found ? *found : std::string("(none)"), c.caption ? c.caption : "(none)") << c.name;
    }
}

// The captions files the demo and the starter ship: every line is read (the starter's example
// line waits behind a '#' for its sound), and each of the demo's lines names a sound it has.
TEST(SoundCaptions, TheShippedFilesReadWhole)
{
    for (const std::string game : {"demo", "templates/starter"}) {
        SCOPED_TRACE(game);
        const std::string folder = std::string(VELMORA_SOURCE_DIR) + "/" + game + "/";
        const std::string text = test::ReadFileBytes(folder + CSoundCaptions::kFileName);
        ASSERT_FALSE(text.empty());
        CSoundCaptions captions;
        EXPECT_EQ(captions.Parse(text), std::vector<int32_t>{});
        EXPECT_EQ(captions.Empty(), game != "demo");
        if (game != "demo")
            continue;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            const std::string name = line.substr(0, line.find('\t'));
            EXPECT_TRUE(std::ifstream(folder + name).good()) << name;
        }
    }
}

}  // namespace
}  // namespace velmora
