/*
 * Turns the bytes of one datagram into a DnsMessage, or into nothing at the first rule broken.
 * parseDnsMessage() reads the header, then the questions, then the records of the three remaining
 * sections with one DnsReader that moves forward through the message. Each record's data gets a
 * second reader that starts at the same message offset but ends with the record, so compressed
 * names can still point back into the message.
 */
#include "platform/net/DnsMessageParser.h"

#include "platform/net/DnsName.h"

namespace korvalin
{

namespace
{

// A forward cursor over the message. pos never exceeds size, so size - pos cannot wrap around, and
// the checks below rely on that. The integer and byte reads and skip() leave pos alone when they
// fail.
class DnsReader
{
public:
    DnsReader (const uint8_t* d, size_t s) noexcept : data (d), size (s) {}

    size_t position() const noexcept { return pos; }

    bool readU8 (uint8_t& value) noexcept
    {
        if (size - pos < 1)
            return false;

        value = data[pos++];
        return true;
    }

    bool readU16 (uint16_t& value) noexcept
    {
        if (size - pos < 2)
            return false;

        // The high byte comes first: 0x01 0x02 reads as 258.
        value = static_cast<uint16_t> ((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return true;
    }

    bool readU32 (uint32_t& value) noexcept
    {
        uint16_t high = 0, low = 0;

        // All 4 bytes are checked up front, so a short read does not use up the high half.
        if (size - pos < 4 || ! readU16 (high) || ! readU16 (low))
            return false;

        value = (static_cast<uint32_t> (high) << 16) | low;
        return true;
    }

    bool readBytes (uint8_t* destination, size_t count) noexcept
    {
        if (size - pos < count)
            return false;

        for (size_t i = 0; i < count; ++i)
            destination[i] = data[pos + i];

        pos += count;
        return true;
    }

    bool skip (size_t count) noexcept
    {
        if (size - pos < count)
            return false;

        pos += count;
        return true;
    }

    /** Reads a possibly compressed name; the position moves past its first pointer or its end. */
    bool readName (std::string& text)
    {
        text.clear();

        // p follows the name through its pointers, while pos moves only once, to where the message
        // goes on after the name.
        size_t p = pos;
        size_t segmentStart = pos;   // a pointer must land before the part it continues
        size_t wireLength = 1;       // the final zero
        bool jumped = false;
        int pointersLeft = maxPointersPerName;

        for (;;)
        {
            if (p >= size)
                return false;

            const uint8_t length = data[p];

            // Both top bits set mark a pointer of two bytes, whose other 14 bits are an offset
            // from the start of the message: 0xc0 0x0c leads to offset 12.
            if ((length & 0xc0) == 0xc0)
            {
                if (p + 1 >= size)
                    return false;

                const size_t target = (static_cast<size_t> (length & 0x3f) << 8) | data[p + 1];

                // Each jump must land before the start of the current part, so the starts strictly
                // fall and a loop is impossible.
                if (target >= segmentStart || --pointersLeft < 0)
                    return false;

                // Only the first pointer sets the position; later ones lie in parts of the message
                // that were read through a jump.
                if (! jumped)
                    pos = p + 2;

                jumped = true;
                p = segmentStart = target;
                continue;
            }

            if ((length & 0xc0) != 0)
                return false;   // the extended and reserved label types are not in use

            if (length == 0)
            {
                if (! jumped)
                    pos = p + 1;

                return true;
            }

            // p is below size here, so p + 1 is at most size and the subtraction cannot wrap.
            if (size - (p + 1) < length)
                return false;

            // Counts the length byte and the label across all jumps, as if the name were
            // uncompressed: "ab.cd" comes to 1 + 3 + 3 = 7.
            wireLength += 1u + length;

            if (wireLength > maxDnsNameWireLength)
                return false;

            // Labels that get here have at least one byte, so text is empty only before the first
            // one. The root name stays an empty string.
            if (! text.empty())
                text += '.';

            appendEscapedDnsLabel (text, data + p + 1, length);
            p += 1u + length;
        }
    }

private:
    // A valid name has at most 127 labels; more pointers than that only burn time.
    static constexpr int maxPointersPerName = 127;

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// Reads the data by record type and demands that it end exactly at end. For names, that is the
// position after the first pointer or the final zero, wherever the pointer led.
bool readRecordData (DnsReader& reader, DnsRecord& record, size_t dataLength)
{
    const size_t end = reader.position() + dataLength;

    switch (record.type)
    {
        case DnsType::a:
            return dataLength == 4 && reader.readBytes (record.ipv4.data(), 4);

        case DnsType::ptr:
            return reader.readName (record.target) && reader.position() == end;

        case DnsType::srv:
            return reader.readU16 (record.priority)
                && reader.readU16 (record.weight)
                && reader.readU16 (record.port)
                && reader.position() <= end
                && reader.readName (record.target)
                && reader.position() == end;

        case DnsType::txt:
            // Each string is a length byte and that many raw bytes: 2 'h' 'i' 0 gives "hi" and an
            // empty string. Data of length 0 gives no strings and is accepted.
            while (reader.position() < end)
            {
                uint8_t length = 0;

                if (! reader.readU8 (length) || end - reader.position() < length)
                    return false;

                std::string text (length, '\0');

                if (! reader.readBytes (reinterpret_cast<uint8_t*> (text.data()), length))
                    return false;

                record.texts.push_back (std::move (text));
            }

            return reader.position() == end;

        default:
            return reader.skip (dataLength);
    }
}

} // namespace

std::optional<DnsMessage> parseDnsMessage (const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;

    DnsReader reader (data, size);
    DnsMessage message;
    uint16_t questionCount = 0, answerCount = 0, authorityCount = 0, additionalCount = 0;

    if (! (reader.readU16 (message.id) && reader.readU16 (message.flags)
           && reader.readU16 (questionCount) && reader.readU16 (answerCount)
           && reader.readU16 (authorityCount) && reader.readU16 (additionalCount)))
        return std::nullopt;

    // The count may claim up to 65535 questions, but each one uses bytes, so the loop ends with a
    // failed read once they run out.
    for (unsigned int i = 0; i < questionCount; ++i)
    {
        DnsQuestion question;

        if (! (reader.readName (question.name) && reader.readU16 (question.type)
               && reader.readU16 (question.questionClass)))
            return std::nullopt;

        message.questions.push_back (std::move (question));
    }

    const unsigned int recordCount = 0u + answerCount + authorityCount + additionalCount;

    for (unsigned int i = 0; i < recordCount; ++i)
    {
        DnsRecord record;
        uint16_t dataLength = 0;

        if (! (reader.readName (record.name) && reader.readU16 (record.type)
               && reader.readU16 (record.recordClass) && reader.readU32 (record.ttl)
               && reader.readU16 (dataLength)))
            return std::nullopt;

        // Must come before the data reader is built, whose size would otherwise reach past the
        // datagram.
        if (size - reader.position() < dataLength)
            return std::nullopt;

        // Names inside the data may point back anywhere before it, but never past its end.
        DnsReader dataReader (data, reader.position() + dataLength);
        // The data reader starts at offset 0 of the message, which keeps pointer offsets valid,
        // and is moved up to the record's data.
        dataReader.skip (reader.position());

        if (! readRecordData (dataReader, record, dataLength))
            return std::nullopt;

        // The main reader passes the data by its stated length, which the check above showed to be
        // there.
        reader.skip (dataLength);

        if (record.type == DnsType::a || record.type == DnsType::ptr
            || record.type == DnsType::srv || record.type == DnsType::txt)
            message.records.push_back (std::move (record));
    }

    return message;
}

} // namespace korvalin
