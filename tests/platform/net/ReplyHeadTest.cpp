/*
 * Feeds heads as text to parseReplyHead and checks the status and body framing it derives. A
 * status without a body decides first, then chunked coding, then the last readable length, and
 * otherwise the body runs until the peer closes. The status line and the headers are judged
 * separately, so a bad status line does not stop the framing from being found.
 */
#include "platform/net/ReplyHead.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
struct StatusLineCase
{
    const char* line;
    bool valid;
    int status;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its status line.
std::ostream& operator<< (std::ostream& out, const StatusLineCase& c) { return out << '"' << c.line << '"'; }

class ReplyStatusLines : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P (ReplyStatusLines, GiveAStatusOnlyInTheFormHttpVersionThreeDigitsReason)
{
    // A header follows in all cases, so the empty case gives a head that starts with a line end.
    const auto head = parseReplyHead (std::string (GetParam().line) + "\r\nContent-Length: 0");
    EXPECT_EQ (head.statusValid, GetParam().valid);

    // The status of a refused line is not compared, so the 0 in those rows carries no expectation.
    if (GetParam().valid)
    {
        EXPECT_EQ (head.status, GetParam().status);
    }
}

// "2000" is refused rather than read as 200, the digits need exactly one blank before them and a
// blank or the line's end after them, and the protocol name must be in capitals.
INSTANTIATE_TEST_SUITE_P (Table, ReplyStatusLines, ::testing::Values (
    StatusLineCase { "HTTP/1.1 200 OK", true, 200 },
    StatusLineCase { "HTTP/1.0 404", true, 404 },              // the reason may be missing
    StatusLineCase { "HTTP/2.0 503 Busy Now", true, 503 },
    StatusLineCase { "HTTP/1.1 2000 Long", false, 0 },
    StatusLineCase { "HTTP/1.1 200OK", false, 0 },
    StatusLineCase { "HTTP/1.1 20", false, 0 },
    StatusLineCase { "HTTP/1.1  200 OK", false, 0 },
    StatusLineCase { "http/1.1 200 OK", false, 0 },
    StatusLineCase { "", false, 0 }));

TEST (ReplyHead, AStatusWithoutBodyFramesNoneWhateverTheHeadersSay)
{
    // Both a length and chunked coding are present, so only the status can lead to none. The 199
    // shows that the rule is not limited to the familiar 1xx codes.
    for (const auto* line : { "HTTP/1.1 100 Continue", "HTTP/1.1 199 X", "HTTP/1.1 204 No Content", "HTTP/1.1 304 Not Modified" })
        EXPECT_EQ (parseReplyHead (std::string (line) + "\r\nContent-Length: 5\r\nTransfer-Encoding: chunked").framing,
                   BodyFraming::none) << line;

    EXPECT_EQ (parseReplyHead ("HTTP/1.1 200 OK").framing, BodyFraming::untilClose);
    // 205 is not treated as bodiless here and falls through to untilClose like a plain 200.
    EXPECT_EQ (parseReplyHead ("HTTP/1.1 205 Reset Content").framing, BodyFraming::untilClose);
}

TEST (ReplyHead, ChunkedTakesPrecedenceOverALength)
{
    // The length comes first and chunked is the last coding in a list, with odd case and blanks,
    // so neither line order nor spelling decides.
    const auto head = parseReplyHead ("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ntransfer-encoding:  gzip, Chunked ");
    EXPECT_EQ (head.framing, BodyFraming::chunked);
}

TEST (ReplyHead, ALengthIsReadFromDigitsOnlyAndAtMostEighteenOfThem)
{
    // Eighteen decimal digits always fit in 64 bits, so reading them cannot overflow.
    const auto withLength = parseReplyHead ("HTTP/1.1 200 OK\r\ncontent-length:  123456789012345678 ");
    EXPECT_EQ (withLength.framing, BodyFraming::length);
    EXPECT_EQ (withLength.contentLength, 123456789012345678u);

    // The limit is on the digit count, not the value: the nineteen-digit number would fit in 64
    // bits and is still refused. A refused value counts as no length at all.
    for (const auto* value : { "1234567890123456789", "-5", "5x", "0x10" })
        EXPECT_EQ (parseReplyHead (std::string ("HTTP/1.1 200 OK\r\nContent-Length: ") + value).framing,
                   BodyFraming::untilClose) << value;
}

TEST (ReplyHead, TheLastReadableLengthCounts)
{
    // The unreadable value neither clears the 3 before it nor stops the 7 after it from replacing
    // it.
    const auto head = parseReplyHead ("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: bad\r\nContent-Length: 7");
    EXPECT_EQ (head.framing, BodyFraming::length);
    EXPECT_EQ (head.contentLength, 7u);
}

TEST (ReplyHead, LinesThatAreNoHeadersArePassedOver)
{
    // The blank line in the middle does not end the head; the length after it still counts.
    const auto head = parseReplyHead ("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n: empty name\r\nContent-Length: 2");
    EXPECT_TRUE (head.statusValid);
    EXPECT_EQ (head.framing, BodyFraming::length);
    EXPECT_EQ (head.contentLength, 2u);
}

TEST (ReplyHead, AHeadWithoutStatusLineStillFramesItsBody)
{
    const auto head = parseReplyHead ("garbage\r\nContent-Length: 4");
    EXPECT_FALSE (head.statusValid);
    EXPECT_EQ (head.framing, BodyFraming::length);
    EXPECT_EQ (head.contentLength, 4u);
}
} // namespace
