// The unison requests' URLs: the query appended to the server's own, values percent-encoded.
#include "NETWORK/CUnisonTransfer.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Compares the URL that QueryUrl builds from a request and a mode with the exact text expected,
// for server addresses with different endings.
TEST(UnisonQueryTest, FieldsFollowTheServersOwnQuery)
{
    // A trailing ? or & is not doubled, and a #fragment is dropped before the query is added.
    struct Case {
        const char* server;
        const char* expected;
    } cases[] = {
        {"http://h/s.php", "http://h/s.php?mode=info&appname=my%20game&id=a%2Bb&pass=p%26%3D%3F&filename=s01.dat"},
        {"http://h/s.php?v=2", "http://h/s.php?v=2&mode=info&appname=my%20game&id=a%2Bb&pass=p%26%3D%3F&filename=s01.dat"},
        {"http://h/s.php?", "http://h/s.php?mode=info&appname=my%20game&id=a%2Bb&pass=p%26%3D%3F&filename=s01.dat"},
        {"http://h/s.php?v=2&", "http://h/s.php?v=2&mode=info&appname=my%20game&id=a%2Bb&pass=p%26%3D%3F&filename=s01.dat"},
        {"http://h/s.php#top", "http://h/s.php?mode=info&appname=my%20game&id=a%2Bb&pass=p%26%3D%3F&filename=s01.dat"},
    };
    for (const Case& c : cases) {
        // Only s01.dat, the part after the backslash, is sent. The id and password hold characters
        // that would split or alter the query if left raw: + becomes %2B and & becomes %26.
        UnisonRequest request{"saves\\s01.dat", c.server, "my game", "a+b", "p&=?"};
        EXPECT_EQ(CUnisonTransfer::QueryUrl(request, "info"), c.expected) << c.server;
    }
}

}  // namespace
}  // namespace velmora::test
