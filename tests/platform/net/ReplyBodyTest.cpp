/*
 * Drives ReplyBody through the chunked, length, until-close and bodiless framings and compares the
 * decoded bytes, the reported progress and the finished state. A head is built by hand, pieces are
 * appended to a receive buffer, and decode and takeReady alternate until decode stops reporting
 * progress. Bytes that decode has used leave the buffer, so what remains there belongs to whatever
 * follows the body.
 */
#include "platform/net/ReplyBody.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
// Bypasses the head parser, so a test can pair a framing with a length that does not fit it, such
// as none with 9.
ReplyHead headFramed (BodyFraming framing, uint64_t contentLength = 0)
{
    ReplyHead head;
    head.statusValid = true;
    head.status = 200;
    head.framing = framing;
    head.contentLength = contentLength;
    return head;
}

// When the body is finished before the first decode, last keeps its initial value made, because
// the loop never runs.
struct Decoded
{
    std::string body;
    BodyProgress last = BodyProgress::made;
    bool finished = false;
};

// Feeds the pieces one after another, decoding after each as far as it goes, and reads everything decoded.
Decoded decodePieces (ReplyBody& body, std::string& received, std::initializer_list<std::string> pieces)
{
    Decoded out;

    for (const auto& piece : pieces)
    {
        received += piece;

        // One piece can hold several chunks, so decoding repeats until the body is finished or
        // decode reports needMore or broken.
        while (! body.isFinished())
        {
            out.last = body.decode (received);

            // The string is sized to what is ready and then cut to the count takeReady returns, so
            // no filler zeros reach the result.
            std::string taken (body.readyCount(), '\0');
            taken.resize (body.takeReady (taken.data(), taken.size()));
            out.body += taken;

            if (out.last != BodyProgress::made)
                break;
        }

        if (out.last == BodyProgress::broken)
            break;
    }

    out.finished = body.isFinished();
    return out;
}

// The receive buffer is local here. Tests that look at leftover bytes or at the body afterwards
// call decodePieces themselves.
Decoded decodeAll (BodyFraming framing, std::initializer_list<std::string> pieces, uint64_t contentLength = 0)
{
    ReplyBody body (headFramed (framing, contentLength));
    std::string received;
    return decodePieces (body, received, pieces);
}

//==================================================================================================
TEST (ReplyBodyDecoding, ChunksSplitAnywhereJoinInOrder)
{
    // The cuts fall inside an extension, inside chunk data, between a CR and its LF, and inside
    // the trailer. Size 5 yields "hello", size 6 yields " world", and size 0 with the trailer and
    // an empty line finishes the body.
    const auto decoded = decodeAll (BodyFraming::chunked,
                                    { "5;name=va", "lue\r\nhel", "lo", "\r", "\n6\r\n worl", "d\r\n0\r\nTrailer: 1\r", "\n\r\n" });
    EXPECT_EQ (decoded.body, "hello world");
    EXPECT_TRUE (decoded.finished);
}

TEST (ReplyBodyDecoding, ChunkSizesAreHexadecimalWithAtMostFifteenDigits)
{
    EXPECT_EQ (decodeAll (BodyFraming::chunked, { "A\r\n0123456789\r\n0\r\n\r\n" }).body, "0123456789");
    // Leading zeros count as digits: this line still means ten, while the longer run of zeros
    // below is refused. Fifteen hexadecimal digits are 60 bits, so an accepted size fits in 64.
    EXPECT_EQ (decodeAll (BodyFraming::chunked, { "00000000000000a\r\n0123456789\r\n0\r\n\r\n" }).body, "0123456789");

    for (const auto* sizeLine : { "0000000000000000a\r\n", "\r\n", "; only an extension\r\n", "-1\r\n", "0x5\r\n", "g\r\n" })
        EXPECT_EQ (decodeAll (BodyFraming::chunked, { sizeLine }).last, BodyProgress::broken) << sizeLine;
}

TEST (ReplyBodyDecoding, AChunkMustEndWithItsLineEnd)
{
    // The X stands where the CR after three bytes belongs. The three bytes before the fault are
    // still handed out, so a caller must check the progress as well as the data.
    const auto decoded = decodeAll (BodyFraming::chunked, { "3\r\nabcX\r\n0\r\n\r\n" });
    EXPECT_EQ (decoded.body, "abc");
    EXPECT_EQ (decoded.last, BodyProgress::broken);
    EXPECT_FALSE (decoded.finished);
}

TEST (ReplyBodyDecoding, AnOverlongLineWithoutItsEndBreaksTheBody)
{
    // A line of exactly the limit may still get its end and waits for more; one byte beyond breaks
    // the body. The last check shows that trailer lines are limited too.
    const std::string longLine (ChunkedBody::maxLineBytes, '1');
    EXPECT_EQ (decodeAll (BodyFraming::chunked, { longLine }).last, BodyProgress::needMore);
    EXPECT_EQ (decodeAll (BodyFraming::chunked, { longLine + "1" }).last, BodyProgress::broken);
    EXPECT_EQ (decodeAll (BodyFraming::chunked, { "0\r\n", "x: " + longLine }).last, BodyProgress::broken);
}

TEST (ReplyBodyDecoding, ALengthTakesNoMoreThanItSays)
{
    ReplyBody body (headFramed (BodyFraming::length, 4));
    std::string received;
    // Of "cdef" only "cd" is needed to reach four bytes, so "ef" stays in the buffer.
    const auto decoded = decodePieces (body, received, { "ab", "cdef" });

    EXPECT_EQ (decoded.body, "abcd");
    EXPECT_TRUE (decoded.finished);
    EXPECT_EQ (received, "ef");
    EXPECT_FALSE (body.finishAtPeerClose());   // a close before the end would have cut it short
}

TEST (ReplyBodyDecoding, ABodyOfLengthZeroOrAStatusWithoutBodyIsFinishedAtOnce)
{
    EXPECT_TRUE (ReplyBody (headFramed (BodyFraming::length, 0)).isFinished());
    EXPECT_TRUE (ReplyBody (headFramed (BodyFraming::none, 9)).isFinished());
    EXPECT_FALSE (ReplyBody (headFramed (BodyFraming::untilClose)).isFinished());
}

TEST (ReplyBodyDecoding, ABodyUntilCloseEndsOnlyWithThePeersClose)
{
    ReplyBody body (headFramed (BodyFraming::untilClose));
    std::string received;
    const auto decoded = decodePieces (body, received, { "one ", "two" });

    EXPECT_EQ (decoded.body, "one two");
    EXPECT_EQ (decoded.last, BodyProgress::needMore);
    EXPECT_FALSE (decoded.finished);
    EXPECT_TRUE (body.finishAtPeerClose());
    EXPECT_TRUE (body.isFinished());
}

TEST (ReplyBodyDecoding, BytesAreHandedOutInPiecesOfTheReadersSize)
{
    ReplyBody body (headFramed (BodyFraming::length, 5));
    std::string received ("hello");
    // A single decode makes all five bytes ready; the two-byte reads then return 2, 2, 1 and
    // finally 0.
    ASSERT_EQ (body.decode (received), BodyProgress::made);

    char piece[2] = {};
    EXPECT_EQ (body.takeReady (piece, sizeof (piece)), 2u);
    EXPECT_EQ (std::string (piece, 2), "he");
    EXPECT_EQ (body.readyCount(), 3u);
    EXPECT_EQ (body.takeReady (piece, sizeof (piece)), 2u);
    EXPECT_EQ (std::string (piece, 2), "ll");
    EXPECT_EQ (body.takeReady (piece, sizeof (piece)), 1u);
    EXPECT_EQ (piece[0], 'o');
    EXPECT_EQ (body.takeReady (piece, sizeof (piece)), 0u);
}
} // namespace
