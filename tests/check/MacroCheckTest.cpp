// velmora-check on mistakes made through macros, sound formats and a wrong CHARSET.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Writes small games to a temporary directory, runs the checker executable on each and compares
// everything it prints to stderr with the expected text. Both tests walk a table whose rows hold
// what differs, while the loop adds the shared files and the script's first and last lines. The
// expected line numbers count that added first line. The sound helpers build only header bytes,
// which is enough because the checker tells a playable .ogg from an unplayable one by its content.
const char kSystemIni[] = "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n";

// The first Ogg page of a stream whose first packet is `packet`: enough bytes for the format.
std::string OggPage(const std::string& packet)
{
    // The fixed part is 4 + 22 + 1 + 1 = 28 bytes, so the packet, which identifies the codec,
    // starts at offset 28.
    std::string page = "OggS";
    page += std::string(22, '\0');  // version, flags, granule, serial, sequence, checksum
    page += '\x01';                 // one segment
    // The segment's length is a single byte, and 255 would mean that the packet continues in
    // another segment, so a packet passed here must be shorter than 255 bytes.
    page += static_cast<char>(packet.size());
    return page + packet;
}

// A WAVE header that ends after its fmt chunk: no data chunk, and the RIFF size, sample rate and
// block size stay zero. Wave(1, 16) describes 16-bit PCM.
std::string Wave(int format, int bits)
{
    std::string fmt(16, '\0');
    // The fields are little-endian and only their low byte is written, so format and bits must
    // each fit in one byte.
    fmt[0] = static_cast<char>(format);
    fmt[2] = 1;  // channels
    fmt[14] = static_cast<char>(bits);
    // The chunk size is built with an explicit length of 4. As a plain C string it would stop at
    // the first NUL and leave one byte, shifting the format fields that follow.
    return "RIFF" + std::string(4, '\0') + "WAVE" + "fmt " + std::string("\x10\0\0\0", 4) + fmt;
}

struct Game {
    const char* name;
    std::string macros;  // macro.iet
    std::string main;    // main.iet from its second line on
    // The whole of stderr in the order printed, so an extra, missing or reordered finding fails
    // the row. Empty means the game must check clean.
    std::string findings;
    std::vector<std::pair<std::string, std::string>> files = {};
};

// Each game is one mistake and, beside it, the same macro used rightly: only the mistake is
// reported, at the call's line, with the macro's line it went through.
TEST(Checker, FollowsLiteralArgumentsIntoMacroBodies)
{
    const Game games[] = {
        {"a missing picture",
         "*pic\n[lyc id=a file=$file]\n[return]\n", "[pic file=image/none]\n[pic file=image/there]\n",
         "main.iet(2): [lyc] image image/none not found (through [pic] at macro.iet line 2)\n"},
        {"a number that is not one",
         "*fade\n[trans type=1 time=$time]\n[return]\n", "[fade time=abc]\n[fade time=300]\n",
         "main.iet(2): [trans] time=abc is not a number (through [fade] at macro.iet line 2)\n"},
        {"a name made of an argument",
         "*bg\n[lyc id=bg file=\"$'image/bg_' + name\"]\n[return]\n", "[bg name=none]\n[bg name=there]\n",
         "main.iet(2): [lyc] image image/bg_none not found (through [bg] at macro.iet line 2)\n"},
        {"a label that does not exist",
         "*go\n[jump file=other.iet label=$to]\n[return]\n", "[go to=nowhere]\n[go to=there]\n",
         "main.iet(2): [jump] label *nowhere not found in other.iet (through [go] at macro.iet line 2)\n"},
        {"a word the row does not allow",
         "*run\n[exec command=$c]\n[return]\n", "[run c=dance]\n[run c=$f.command]\n",
         "main.iet(2): [exec] unknown command dance (through [run] at macro.iet line 2)\n"},
        {"a macro that passes its argument to another",
         "*outer\n[inner f=$f]\n[return]\n*inner\n[lyc id=x file=$f]\n[return]\n",
         "[outer f=image/none]\n[outer f=image/there]\n",
         "main.iet(2): [lyc] image image/none not found (through [inner] at macro.iet line 5)"
         " (through [outer] at macro.iet line 2)\n"},
        {"a face no installed font has",
         "*say\n[font face=$face]\n[return]\n",
         "[say face=NoSuchFaceAtAll]\n[say face=\"DejaVu Sans\"]\n[font face=\"ＭＳ ゴシック\"]\n"
         "[font rubyface=NoSuchRubyFace]\n",
         "main.iet(2): [font] face NoSuchFaceAtAll is not an installed font: fontconfig finds none, and the text is "
         "drawn in IPAexGothic (through [say] at macro.iet line 2)\n"
         "main.iet(5): [font] rubyface NoSuchRubyFace is not an installed font: fontconfig finds none, and the text "
         "is drawn in IPAexGothic\n"},
        {"a macro file that the setup macro adds",
         "*setup\n[macroadd file=widgets.iet]\n[return]\n", "[setup]\n[widget file=image/none]\n[widget file=image/there]\n",
         "main.iet(3): [lyc] image image/none not found (through [widget] at widgets.iet line 2)\n",
         {{"widgets.iet", "*widget\n[lyc id=w file=$file]\n[return]\n"}}},
        {"values that play decides are not judged",
         "*pic\n[lyc id=a file=\"$f.dir + file\"]\n[lyc id=b file=$$file]\n[return]\n", "[pic file=none]\n", ""},
        {"a sound or a movie in a format the engine cannot play",
         "*se\n[seplay id=s file=$file]\n[return]\n*movie\n[video file=$file]\n[return]\n",
         "[se file=sound/flac]\n[se file=sound/vorbis]\n[se file=sound/pcm]\n[movie file=movie/notes.txt]\n"
         "[movie file=movie/clip.webm]\n",
         "main.iet(2): [seplay] sound sound/flac.ogg is none of the formats the engine reads (Ogg Vorbis, WAVE or "
         "Ogg Opus) (through [se] at macro.iet line 2)\n"
         "main.iet(5): [video] movie movie/notes.txt is none of the formats the engine reads (a movie container "
         "FFmpeg reads) (through [movie] at macro.iet line 5)\n",
         {{"sound/flac.ogg", OggPage("\x7f" "FLAC\x01\x00")},
          {"sound/vorbis.ogg", OggPage("\x01vorbis\0\0\0\0")},
          {"sound/pcm.wav", Wave(1, 16)},
          {"movie/notes.txt", "a text, not a movie"},
          {"movie/clip.webm", "\x1A\x45\xDF\xA3 Matroska"}}},
    };
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        // A new directory for each row, so a file written for one game cannot satisfy a lookup in
        // the next.
        test::TempDir game;
        game.Write("system.ini", kSystemIni);
        const std::string picture = test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/sprite.png");
        // The scripts ask for image/there without an extension, and the correct calls pass only if
        // that name resolves to this .png.
        game.Write("image/there.png", picture);
        game.Write("image/bg_there.png", picture);
        game.Write("other.iet", "*there\n[return]\n");
        for (const auto& [name, bytes] : g.files)
            game.Write(name, bytes);
        game.Write("macro.iet", g.macros);
        game.Write("main.iet", "[&linetag allow=0]\n" + g.main + "[exit]\n");
        test::ProcessResult result = test::RunProcess(VELMORA_CHECK_EXECUTABLE, {game.Path()});
        EXPECT_EQ(result.err, g.findings);
        // The exit code is not a count: the font row has two findings and still exits with 1.
        EXPECT_EQ(result.exitCode, g.findings.empty() ? 0 : 1);
    }
}

// Text saved in another encoding than system.ini's CHARSET is that one finding, named at the
// line of the first byte that does not decode, and the file's other blocks are not judged.
TEST(Checker, TextThatDoesNotDecodeInTheCharsetIsOneFinding)
{
    struct Case {
        const char* name;
        const char* charset;
        std::string text;
        std::string finding;
    };
    // In the first row 0x82 is a UTF-8 continuation byte and cannot start a character, so it is
    // named at once. In the second, 0xE3 0x81 is a valid Shift_JIS pair; the next byte, 0x82, is a
    // lead byte followed by a line feed, so the error falls on the third byte. The [nosuchtag]
    // after the bad byte shows that later blocks go unreported.
    const Case cases[] = {
        {"Shift_JIS in a UTF-8 game", "utf-8", "[ruby text=a]\n\x82\xa0\n[nosuchtag]\n",
         "main.iet(3): byte 0x82 does not decode as UTF-8, the CHARSET of system.ini: is the file saved in "
         "another encoding? (nothing else in it is judged)\n"},
        {"UTF-8 in a Shift_JIS game", "sjis", "[ruby text=a]\n\xe3\x81\x82\n",
         "main.iet(3): byte 0x82 does not decode as Shift_JIS, the CHARSET of system.ini: is the file saved in "
         "another encoding? (nothing else in it is judged)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        // Written out here instead of using kSystemIni because CHARSET is what varies between the
        // rows.
        game.Write("system.ini", std::string("[SYSTEM]\nBOOT=main.iet\nCHARSET=") + c.charset + "\n");
        game.Write("main.iet", "[&linetag allow=0]\n" + c.text + "[exit]\n");
        test::ProcessResult result = test::RunProcess(VELMORA_CHECK_EXECUTABLE, {game.Path()});
        EXPECT_EQ(result.err, c.finding);
    }
}

}  // namespace
}  // namespace velmora
