/*
 * Compares complete HTTP/1.1 requests, byte for byte, with what the writer makes of a request
 * line, caller headers and a body. The checks for header blocks and methods are tested beside it,
 * as they decide which texts may go into such a request.
 */
#include "platform/net/HttpRequestText.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
TEST (HttpRequestText, IsTheRequestLineFixedHeadersCallerHeadersLengthAndBody)
{
    const std::string body ("{\"on\":true}");
    // The length counts the bytes of the body: {"on":true} has 11.
    EXPECT_EQ (writeHttpRequest ({ "PUT", "/api/x", "192.168.1.2", "Agent/1" }, "Accept: a\r\nX-Key: k\r\n", body.data(), body.size()),
               "PUT /api/x HTTP/1.1\r\nHost: 192.168.1.2\r\nUser-Agent: Agent/1\r\nAccept: a\r\nX-Key: k\r\n"
               "Content-Length: 11\r\nConnection: close\r\n\r\n{\"on\":true}");
}

TEST (HttpRequestText, AnnouncesALengthForABodyAndForEveryPostOrPut)
{
    // An empty agent leaves out the User-Agent line altogether, and a GET without a body announces
    // no length.
    EXPECT_EQ (writeHttpRequest ({ "GET", "/", "h", "" }, "", nullptr, 0), "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    EXPECT_EQ (writeHttpRequest ({ "POST", "/", "h", "" }, "", nullptr, 0),
               "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ (writeHttpRequest ({ "DELETE", "/", "h", "" }, "", "ab", 2),
               "DELETE / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab");
}

TEST (HttpRequestText, TheLastCallerHeaderGetsItsLineEnd)
{
    EXPECT_EQ (writeHttpRequest ({ "GET", "/", "h", "" }, "A: 1\r\nB: 2", nullptr, 0),
               "GET / HTTP/1.1\r\nHost: h\r\nA: 1\r\nB: 2\r\nConnection: close\r\n\r\n");
}

TEST (HttpRequestText, HeaderBlocksThatCouldAddLinesOfTheirOwnAreRefused)
{
    // An empty block, an empty value and a tab inside a value are all allowed.
    for (const auto* block : { "", "A: 1", "A: 1\r\n", "A:\tvalue\r\nB: x y", "A:" })
        EXPECT_TRUE (isUsableHeaderBlock (block)) << block;

    // Only the pair \r\n may end a line; a lone \r or \n is refused, as are control characters and
    // names that are empty or contain a space.
    for (const auto* block : { "A: 1\nB: 2", "A: 1\rB: 2", "no colon", ": no name", "A B: 1", "A: \x7f", "A: 1\r\n\x01: 2" })
        EXPECT_FALSE (isUsableHeaderBlock (block)) << block;
}

TEST (HttpRequestText, AMethodIsAToken)
{
    EXPECT_TRUE (isHttpToken ("GET"));
    EXPECT_TRUE (isHttpToken ("M-SEARCH"));

    for (const auto* method : { "", "GE T", "GET/", "G:ET", "G\tET" })
        EXPECT_FALSE (isHttpToken (method)) << method;
}
} // namespace
