/*
 * Checks the DNS message parser on well-formed, odd and malformed input. Realistic messages come
 * from the response writer; the rest are put together byte by byte from the small helpers below,
 * joined with the plus operator. The parser gives back either a whole message or nothing, so one
 * bad field refuses everything. Many cases depend on exact offsets: the header takes 12 bytes, so
 * the first name starts at 12, and a compression pointer is written as 0xc0 followed by its target
 * offset.
 */
#include "platform/net/DnsMessageParser.h"
#include "support/DnsResponseWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvalin;
using korvalin::test::DnsResponseWriter;
using Section = DnsResponseWriter::Section;

namespace
{
// Takes ints so that character literals and computed values, such as the count bytes in the
// header, can stand in one list without narrowing errors. Only the low eight bits of each are
// kept.
std::vector<uint8_t> bytes (std::initializer_list<int> values)
{
    std::vector<uint8_t> out;

    for (auto v : values)
        out.push_back (static_cast<uint8_t> (v));

    return out;
}

// An empty vector may hand over a null pointer with size 0, which the parser has to refuse like
// any other short input.
std::optional<DnsMessage> parse (const std::vector<uint8_t>& data)
{
    return parseDnsMessage (data.data(), data.size());
}

// A response header with the given counts.
std::vector<uint8_t> header (int questions, int answers, int authority = 0, int additional = 0)
{
    // Twelve bytes: id 0, flags 0x8400 with the response bit set, then four big-endian counts.
    // Only the answer count fills both of its bytes, so 0xffff becomes 0xff, 0xff; the other
    // counts must stay below 256.
    return bytes ({ 0, 0, 0x84, 0, 0, questions, answers >> 8, answers & 0xff, 0, authority, 0, additional });
}

// Takes the left side by value and returns it, so a chain of pluses builds a message from left to
// right.
std::vector<uint8_t> operator+ (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Seven bytes with the length and the final zero. Right after a header it covers offsets 12 to 18,
// so 0xc0, 12 points at it.
const std::vector<uint8_t> localName = bytes ({ 5, 'l', 'o', 'c', 'a', 'l', 0 });
const std::vector<uint8_t> typeAClassIn = bytes ({ 0, 1, 0, 1 });
// A 32-bit big-endian value: 120 seconds.
const std::vector<uint8_t> ttl = bytes ({ 0, 0, 0, 120 });
} // namespace

TEST (DnsMessageParser, ReadsABrowseAnswerWithCompressedNames)
{
    DnsResponseWriter writer (0x4242);
    writer.addQuestion ("_hue._tcp.local", DnsType::ptr);
    writer.addPtr (Section::answer, "_hue._tcp.local", "Philips Hue - 1A2B3C._hue._tcp.local");
    writer.addSrv (Section::additional, "Philips Hue - 1A2B3C._hue._tcp.local", 443, "hue-1a2b3c.local");
    writer.addTxt (Section::additional, "Philips Hue - 1A2B3C._hue._tcp.local", { "bridgeid=001788fffe1a2b3c", "" });
    writer.addA (Section::additional, "hue-1a2b3c.local", { 192, 168, 1, 10 });
    const auto data = writer.bytes();

    const auto message = parse (data);
    // Has to stop the test on failure, because the lines below read through the optional. The size
    // checks further down guard the indexing in the same way.
    ASSERT_TRUE (message.has_value());
    EXPECT_EQ (message->id, 0x4242);
    EXPECT_TRUE (message->isResponse());
    EXPECT_EQ (message->opcode(), 0u);
    EXPECT_EQ (message->responseCode(), 0u);
    ASSERT_EQ (message->questions.size(), 1u);
    EXPECT_EQ (message->questions[0].name, "_hue._tcp.local");
    // Answers and additional records end up in one list, in message order; the question is kept
    // apart.
    ASSERT_EQ (message->records.size(), 4u);

    const auto& ptr = message->records[0];
    EXPECT_EQ (ptr.type, DnsType::ptr);
    EXPECT_EQ (ptr.name, "_hue._tcp.local");
    EXPECT_EQ (ptr.target, "Philips Hue - 1A2B3C._hue._tcp.local");
    EXPECT_EQ (ptr.ttl, 120u);

    const auto& srv = message->records[1];
    EXPECT_EQ (srv.type, DnsType::srv);
    EXPECT_EQ (srv.port, 443);
    EXPECT_EQ (srv.target, "hue-1a2b3c.local");
    // Class 1 with the top bit set, which multicast DNS uses as its cache-flush mark. The parser
    // hands the field over as it stands, so a comparison with plain 1 would miss this record.
    EXPECT_EQ (srv.recordClass, 0x8001);

    // The empty string is kept as an entry of its own and not dropped.
    EXPECT_EQ (message->records[2].texts, (std::vector<std::string> { "bridgeid=001788fffe1a2b3c", "" }));
    EXPECT_EQ (message->records[3].name, "hue-1a2b3c.local");
    EXPECT_EQ (message->records[3].ipv4, (std::array<uint8_t, 4> { 192, 168, 1, 10 }));

    // The same message without compression reads the same.
    writer.setCompression (false);
    // The writer puts out the same entries again, now with each name in full. The earlier bytes
    // are a separate copy and stay compressed.
    const auto whole = parse (writer.bytes());
    ASSERT_TRUE (whole.has_value());
    ASSERT_EQ (whole->records.size(), 4u);
    EXPECT_EQ (whole->records[0].target, ptr.target);
    // Proves that the first form really used pointers; without this, both reads could have taken
    // the same path.
    EXPECT_LT (data.size(), writer.bytes().size());
}

TEST (DnsMessageParser, KeepsDotsAndControlBytesInsideLabels)
{
    // The record data is 7 bytes: a label of three bytes with its length, 5 in total when the zero
    // byte is counted, then a two-byte pointer to "local" at 12.
    const auto data = header (0, 1) + localName
                    + bytes ({ 0, 12, 0, 1 }) + ttl + bytes ({ 0, 7, 4, 'a', '.', 'b', 0, 0xc0, 12 });
    const auto message = parse (data);
    ASSERT_TRUE (message.has_value());
    ASSERT_EQ (message->records.size(), 1u);
    // The dot inside the label comes back as \. and the zero byte as \000, so neither can be
    // mistaken for a separator or an end of text.
    EXPECT_EQ (message->records[0].target, "a\\.b\\000.local");
}

TEST (DnsMessageParser, SkipsRecordsOfOtherTypes)
{
    // Type 28 is an IPv6 address, which would need 16 bytes. The 3 given here do no harm, because
    // a record of a type that is not read is stepped over by its stated length, and the A record
    // after it is still found.
    const auto data = header (0, 2) + localName + bytes ({ 0, 28, 0, 1 }) + ttl + bytes ({ 0, 3, 1, 2, 3 })
                    + localName + typeAClassIn + ttl + bytes ({ 0, 4, 10, 0, 0, 1 });
    const auto message = parse (data);
    ASSERT_TRUE (message.has_value());
    ASSERT_EQ (message->records.size(), 1u);
    EXPECT_EQ (message->records[0].ipv4, (std::array<uint8_t, 4> { 10, 0, 0, 1 }));
}

TEST (DnsMessageParser, RefusesMalformedMessages)
{
    // 64 labels of 4 bytes make 256, and the final zero 257. Each label is valid alone, so only
    // the limit on the whole name can refuse it.
    std::vector<uint8_t> tooLong;

    for (int i = 0; i < 64; ++i)
        tooLong = tooLong + bytes ({ 3, 'a', 'b', 'c' });

    struct Case
    {
        const char* what;
        // Some records that are too short have another name behind them. The bytes a careless read
        // would take do exist in the message, so the parser must keep to the record's own length
        // and not just to the end of the message.
        std::vector<uint8_t> data;
    };

    // Offsets behind the pointer cases: the forward pointer aims at 14, where a valid root name
    // stands, so its direction alone is wrong. In the pair, the first question is 8 bytes long,
    // which puts the second at 20. In the pointer into its own name, the target 12 lies before the
    // pointer at 16, yet reading from 12 arrives at 16 again, so checking that a target comes
    // earlier than its pointer would not end the loop. The PTR name takes 3 bytes, against stated
    // lengths of 2 and 4.
    const Case cases[] = {
        { "nothing", {} },
        { "half a header", bytes ({ 0, 0, 0x84, 0, 0 }) },
        { "a question that is not there", header (1, 0) },
        { "65535 answers in an otherwise empty message", header (0, 0xffff) },
        { "more answers than the bytes hold", header (0, 2) + localName + typeAClassIn + ttl + bytes ({ 0, 4, 1, 2, 3, 4 }) },
        { "a label running past the end", header (1, 0) + bytes ({ 9, 'l', 'o', 'c' }) },
        { "a name without its final zero", header (1, 0) + bytes ({ 5, 'l', 'o', 'c', 'a', 'l' }) },
        { "a pointer to itself", header (1, 0) + bytes ({ 0xc0, 12, 0, 1, 0, 1 }) },
        { "a pointer forward", header (1, 0) + bytes ({ 0xc0, 14, 0, 0, 1, 0, 1 }) },
        { "a pointer past the end", header (1, 0) + bytes ({ 0xc0, 200, 0, 1, 0, 1 }) },
        { "half a pointer", header (1, 0) + bytes ({ 0xc0 }) },
        { "two names pointing at each other",
          header (2, 0) + bytes ({ 1, 'a', 0xc0, 20, 0, 1, 0, 1 }) + bytes ({ 1, 'b', 0xc0, 12, 0, 1, 0, 1 }) },
        { "a pointer back into its own name", header (1, 0) + bytes ({ 1, 'a', 1, 'b', 0xc0, 12, 0, 1, 0, 1 }) },
        { "an extended label type", header (1, 0) + bytes ({ 0x41, 0, 0, 0, 1, 0, 1 }) },
        { "a name over 255 bytes", header (1, 0) + tooLong + bytes ({ 0, 0, 1, 0, 1 }) },
        { "an A record of 3 bytes", header (0, 1) + localName + typeAClassIn + ttl + bytes ({ 0, 3, 1, 2, 3 }) },
        { "an A record of 5 bytes", header (0, 1) + localName + typeAClassIn + ttl + bytes ({ 0, 5, 1, 2, 3, 4, 5 }) },
        { "record data past the end", header (0, 1) + localName + bytes ({ 0, 99, 0, 1 }) + ttl + bytes ({ 0, 50, 1 }) },
        { "a PTR name longer than its data",
          header (0, 1) + localName + bytes ({ 0, 12, 0, 1 }) + ttl + bytes ({ 0, 2, 1, 'a', 0 }) },
        { "a PTR name shorter than its data",
          header (0, 1) + localName + bytes ({ 0, 12, 0, 1 }) + ttl + bytes ({ 0, 4, 1, 'a', 0, 0 }) },
        { "an SRV record without its host", header (0, 1) + localName + bytes ({ 0, 33, 0, 1 }) + ttl + bytes ({ 0, 6, 0, 0, 0, 0, 1, 187 }) },
        { "an SRV record of 4 bytes", header (0, 1) + localName + bytes ({ 0, 33, 0, 1 }) + ttl + bytes ({ 0, 4, 0, 0, 0, 0 }) + localName },
        { "a TXT string longer than its record",
          header (0, 1) + localName + bytes ({ 0, 16, 0, 1 }) + ttl + bytes ({ 0, 3, 5, 'a', 'b' }) + localName },
        { "a record header cut short", header (0, 1) + localName + bytes ({ 0, 1, 0 }) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (parse (c.data).has_value()) << c.what;
}

TEST (DnsMessageParser, ToleratesWhatIsMerelyUnusual)
{
    // An empty TXT record and a question for the root.
    const auto data = header (2, 1) + bytes ({ 0, 0, 1, 0, 1 })                   // question: root, at 12
                    + localName + bytes ({ 0, 1, 0, 1 })                          // question: local, at 17
                    + bytes ({ 0xc0, 17 }) + bytes ({ 0, 16, 0, 1 }) + ttl + bytes ({ 0, 0 });
    const auto message = parse (data);
    ASSERT_TRUE (message.has_value());
    // The root has no labels, so its name is the empty string and still counts as a name that was
    // read.
    EXPECT_EQ (message->questions[0].name, "");
    EXPECT_EQ (message->questions[1].name, "local");
    ASSERT_EQ (message->records.size(), 1u);
    // A data length of 0 yields no texts at all, unlike a single zero byte, which is one empty
    // string.
    EXPECT_TRUE (message->records[0].texts.empty());

    // The questions start at 12, 23 and 31. The third name reads "y", jumps to 23 for "x", then to
    // 12 for "local"; both jumps go backwards, so a chain like this is allowed.
    auto chainedMessage = parse (header (3, 0) + localName + bytes ({ 0, 1, 0, 1 })
                                 + bytes ({ 1, 'x', 0xc0, 12, 0, 1, 0, 1 })
                                 + bytes ({ 1, 'y', 0xc0, 23, 0, 1, 0, 1 }));
    ASSERT_TRUE (chainedMessage.has_value());
    EXPECT_EQ (chainedMessage->questions[2].name, "y.x.local");   // a pointer to a name that itself ends in one
}

TEST (DnsMessageParser, SurvivesEveryTruncationOfAGoodMessage)
{
    DnsResponseWriter writer (7);
    writer.addQuestion ("_hue._tcp.local", DnsType::ptr);
    writer.addPtr (Section::answer, "_hue._tcp.local", "Hue._hue._tcp.local");
    writer.addSrv (Section::additional, "Hue._hue._tcp.local", 443, "hue.local");
    writer.addTxt (Section::additional, "Hue._hue._tcp.local", { "bridgeid=1" });
    writer.addA (Section::additional, "hue.local", { 10, 0, 0, 2 });
    const auto data = writer.bytes();

    // The full message has to parse first, so that each refusal below is due to the missing bytes.
    ASSERT_TRUE (parse (data).has_value());

    // The header's counts promise all the records, so even a message lacking just the last address
    // byte is refused, not returned in part.
    for (size_t size = 0; size < data.size(); ++size)
        EXPECT_FALSE (parseDnsMessage (data.data(), size).has_value()) << size;

    // The size of a full header with no data behind it: the pointer must be checked as well as the
    // size.
    EXPECT_FALSE (parseDnsMessage (nullptr, 12).has_value());
}
