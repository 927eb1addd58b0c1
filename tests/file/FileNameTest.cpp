// Path normalisation and cutting, and URL parsing.
#include "BASE/Encoding.h"
#include "FILE/CFileName.h"
#include "FILE/Folders.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FileName, Normalises)
{
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"a\\.\\b\\..\\c", "a\\c"},
        {"..\\x", "x"},
        {"\\a\\b\\", "\\a\\b\\"},
        {"", "\\"},
        {"a\\\\b", "a\\\\b"},           // doubled separators survive
        {"a/b\\c", "a\\b\\c"},           // both separators are accepted
        {"a\\..\\..\\..\\b", "b"},       // never climbs above the first component
        {".", ""},
        {"a\\.", "a"},
        {"\x95\x5C\\x", "\x95\x5C\\x"},  // 0x5C as a trail byte is part of the character
        {"\x95\x5C/..\\y", "y"},
        {"dir\\", "dir\\"},
    };
    // In the first case "." is dropped and ".." takes "b" with it, which leaves a\c. A ".." with
    // nothing before it disappears, and empty text becomes a single separator. With no second
    // argument the result uses backslashes.
    for (const Case& c : cases)
        EXPECT_EQ(CFileName(c.text).GetPath(), c.path) << c.text;
    // The second argument chooses the separator of the result; both kinds in the text are turned
    // into it.
    EXPECT_EQ(CFileName("a\\b/c", '/').GetPath(), "a/b/c");
}

TEST(FileName, FollowsTheGameEncoding)
{
    // "あ" in UTF-8 ends with 0x82, a Shift_JIS lead byte: read by Shift_JIS rules it would
    // swallow the separator after it.
    const std::string utf8 = "\xE3\x81\x82/x";
    // The encoding passed here holds for this one name; the setting shared by the other names is
    // still Shift_JIS.
    EXPECT_EQ(CFileName(utf8, '\\', kEncodingUtf8).GetPath(), "\xE3\x81\x82\\x");
    // This setting is shared by the whole process. CFileName without an encoding argument and
    // ToNativePath both follow it, so the test has to put Shift_JIS back before it ends, or later
    // tests with 0x5C trail bytes would cut inside characters.
    SetFileNameEncoding(kEncodingUtf8);
    EXPECT_EQ(CFileName(utf8).GetFileName(), "x");
    EXPECT_EQ(ToNativePath("\xE3\x81\x82\\x"), utf8);
    SetFileNameEncoding(kEncodingShiftJis);
    EXPECT_EQ(ToNativePath("\x95\x5C\\x"), "\x95\x5C/x");
}

TEST(FileName, CutsIntoParts)
{
    // The directory ends at the last separator and the extension starts after the last dot of the
    // file name. The dot in "dir.old" therefore gives no extension, "a.tar.GZ" gives "GZ" with its
    // case kept, and a trailing separator leaves the file name empty.
    struct Case {
        const char* text;
        const char* directory;
        const char* fileName;
        const char* stem;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"bgm\\op.ogg", "bgm", "op.ogg", "op", "ogg", "bgm\\op"},
        {"bgm\\op", "bgm", "op", "op", "", "bgm\\op"},
        {"dir.old\\readme", "dir.old", "readme", "readme", "", "dir.old\\readme"},
        {"a.tar.GZ", "", "a.tar.GZ", "a.tar", "GZ", "a.tar"},
        {"x\\y\\", "x\\y", "", "", "", "x\\y\\"},
        {"\x95\x5C.png", "", "\x95\x5C.png", "\x95\x5C", "png", "\x95\x5C"},
    };
    for (const Case& c : cases) {
        CFileName name(c.text);
        EXPECT_EQ(name.GetDirectory(), c.directory) << c.text;
        EXPECT_EQ(name.GetFileName(), c.fileName) << c.text;
        EXPECT_EQ(name.GetStem(), c.stem) << c.text;
        EXPECT_EQ(name.GetExtension(), c.extension) << c.text;
        EXPECT_EQ(name.GetPathWithoutExtension(), c.withoutExtension) << c.text;
    }
    // A bare file name gives an empty string and not a lone separator, so the result can be put in
    // front of another name without turning it into a rooted path.
    EXPECT_EQ(CFileName("op.ogg").GetDirectoryWithSeparator(), "");
    EXPECT_EQ(CFileName("a\\op.ogg").GetDirectoryWithSeparator(), "a\\");
}

TEST(Url, CutsIntoParts)
{
    // The scheme keeps its "://" and the query its "?", while a port of 0 means that the URL names
    // none. Dots are resolved in the path only: /a/./b/../c.txt becomes /a/c.txt, but ?a=/../b
    // stays as it is.
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* query;
        const char* target;
        const char* fileName;
    } cases[] = {
        {"xyz://srv:8080/a/b.php?x=1&y=2", "xyz://", "srv", 8080, "/a/b.php", "?x=1&y=2", "/a/b.php?x=1&y=2", "b.php"},
        {"http://example.com/", "http://", "example.com", 0, "/", "", "/", ""},
        {"http://h/a/./b/../c.txt", "http://", "h", 0, "/a/c.txt", "", "/a/c.txt", "c.txt"},
        {"/local/path?q", "", "", 0, "/local/path", "?q", "/local/path?q", "path"},
        {"http://h/p?a=/../b", "http://", "h", 0, "/p", "?a=/../b", "/p?a=/../b", "p"},
        // Without a path after the host nothing but the normalised text is set.
        {"http://hostonly", "", "", 0, "http://hostonly", "", "http://hostonly", "hostonly"},
    };
    for (const Case& c : cases) {
        CUrl url(c.url);
        EXPECT_EQ(url.GetScheme(), c.scheme) << c.url;
        EXPECT_EQ(url.GetHost(), c.host) << c.url;
        EXPECT_EQ(url.GetPort(), c.port) << c.url;
        EXPECT_EQ(url.GetPath(), c.path) << c.url;
        EXPECT_EQ(url.GetQuery(), c.query) << c.url;
        // The target is the path followed by the query, without scheme, host and port.
        EXPECT_EQ(url.GetRequestTarget(), c.target) << c.url;
        EXPECT_EQ(url.GetFileName(), c.fileName) << c.url;
    }
    // True asks for the query without its "?". A URL that has no query must still give an empty
    // string.
    EXPECT_EQ(CUrl("http://h/p?x=1").GetQuery(true), "x=1");
    EXPECT_EQ(CUrl("http://h/p").GetQuery(true), "");
}

}  // namespace
}  // namespace velmora
