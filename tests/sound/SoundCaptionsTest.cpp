// The captions file's table: which line a sound's name finds.
#include "SOUND/SoundCaptions.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora
