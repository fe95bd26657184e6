/*
 * Serialises queued questions and records into the bytes of one DNS message. The add methods only
 * append to lists, and nothing is encoded until bytes() walks them, so the section counts are
 * known before the header is written. bytes() is const and starts from an empty buffer, so it can
 * be called again after more records are added. All names go through writeName, which shares one
 * table of name endings across the message so that later names can point back to earlier ones.
 */
#include "support/DnsResponseWriter.h"

#include "platform/net/DnsName.h"

#include <stdexcept>

namespace korvalin::test
{

namespace
{
// DNS sends integers high byte first: 0x8400 goes out as 84 00. Bits above the low 16 are dropped.
void appendU16 (std::vector<uint8_t>& out, unsigned int value)
{
    out.push_back (static_cast<uint8_t> ((value >> 8) & 0xffu));
    out.push_back (static_cast<uint8_t> (value & 0xffu));
}

void appendU32 (std::vector<uint8_t>& out, uint32_t value)
{
    appendU16 (out, value >> 16);
    appendU16 (out, value & 0xffffu);
}

// DNS names compare without regard to ASCII case, so the lowered ending serves as the lookup key.
// Length bytes pass through unchanged, because a label has at most 63 bytes and 'A' is 65.
std::string lowerCase (std::vector<uint8_t>::const_iterator begin, std::vector<uint8_t>::const_iterator end)
{
    std::string key;

    for (auto it = begin; it != end; ++it)
        key += static_cast<char> ((*it >= 'A' && *it <= 'Z') ? *it + ('a' - 'A') : *it);

    return key;
}
} // namespace

DnsResponseWriter::DnsResponseWriter (uint16_t messageId, uint16_t messageFlags) : id (messageId), flags (messageFlags) {}

void DnsResponseWriter::addQuestion (const std::string& name, uint16_t type)
{
    questions.push_back ({ name, type, 1 });
}

void DnsResponseWriter::addPtr (Section section, const std::string& owner, const std::string& target)
{
    DnsRecord r;
    r.name = owner;
    r.type = DnsType::ptr;
    r.target = target;
    items.push_back ({ section, r });
}

void DnsResponseWriter::addSrv (Section section, const std::string& owner, uint16_t port, const std::string& host)
{
    DnsRecord r;
    r.name = owner;
    r.type = DnsType::srv;
    r.port = port;
    r.target = host;
    items.push_back ({ section, r });
}

void DnsResponseWriter::addTxt (Section section, const std::string& owner, const std::vector<std::string>& texts)
{
    DnsRecord r;
    r.name = owner;
    r.type = DnsType::txt;
    r.texts = texts;
    items.push_back ({ section, r });
}

void DnsResponseWriter::addA (Section section, const std::string& owner, std::array<uint8_t, 4> address)
{
    DnsRecord r;
    r.name = owner;
    r.type = DnsType::a;
    r.ipv4 = address;
    items.push_back ({ section, r });
}

// Walks the encoded name label by label. With compression on, "a.local" at offset 12 stores its
// endings at 12 and 14. A later "b.local" then writes only its label "b" and the pointer c0 0e,
// which leads to "local" at 14.
void DnsResponseWriter::writeName (std::vector<uint8_t>& out, std::map<std::string, size_t>& known, const std::string& name) const
{
    const auto wire = encodeDnsName (name);

    if (! wire)
        throw std::invalid_argument ("not a DNS name: " + name);

    size_t i = 0;

    while ((*wire)[i] != 0)
    {
        const auto suffix = lowerCase (wire->begin() + static_cast<long> (i), wire->end());

        if (compress)
        {
            // A pointer ends the name, so no zero byte follows it. Its two top bits mark it as a
            // pointer and the other 14 hold the offset from the start of the message.
            if (auto found = known.find (suffix); found != known.end())
            {
                appendU16 (out, 0xc000u | static_cast<unsigned int> (found->second));
                return;
            }

            // Offsets that would not fit in a pointer's 14 bits are not remembered. The entry is
            // made before the label is written, so it names the position of the label's length
            // byte.
            if (out.size() < 0x3fff)
                known[suffix] = out.size();
        }

        const size_t length = (*wire)[i];
        out.insert (out.end(), wire->begin() + static_cast<long> (i), wire->begin() + static_cast<long> (i + 1 + length));
        i += 1 + length;
    }

    out.push_back (0);
}

std::vector<uint8_t> DnsResponseWriter::bytes() const
{
    std::vector<uint8_t> out;
    std::map<std::string, size_t> known;

    // Counted up front because the header, which carries the totals, comes before the records.
    unsigned int answers = 0, additionals = 0;

    for (const auto& item : items)
        (item.section == Section::answer ? answers : additionals)++;

    appendU16 (out, id);
    appendU16 (out, flags);
    appendU16 (out, static_cast<unsigned int> (questions.size()));
    appendU16 (out, answers);
    // The authority section has no records here.
    appendU16 (out, 0);
    appendU16 (out, additionals);

    for (const auto& q : questions)
    {
        writeName (out, known, q.name);
        appendU16 (out, q.type);
        appendU16 (out, q.questionClass);
    }

    // One pass per section puts all answers ahead of the additional records, whatever order they
    // were added in. Within a section the order of adding is kept.
    for (const auto section : { Section::answer, Section::additional })
    {
        for (const auto& item : items)
        {
            if (item.section != section)
                continue;

            const auto& r = item.record;
            writeName (out, known, r.name);
            appendU16 (out, r.type);
            // 1 is the Internet class. Multicast DNS uses the top bit to tell receivers to replace
            // the records they have cached under that name and type.
            appendU16 (out, r.type == DnsType::ptr ? 1u : 0x8001u);   // shared PTR, unique others
            appendU32 (out, 120);

            // The data length is unknown until its names are compressed, so two zero bytes hold
            // the place and are overwritten once the data is written.
            const size_t lengthAt = out.size();
            appendU16 (out, 0);

            switch (r.type)
            {
                case DnsType::a:   out.insert (out.end(), r.ipv4.begin(), r.ipv4.end()); break;
                case DnsType::ptr: writeName (out, known, r.target); break;
                case DnsType::srv:
                    appendU16 (out, 0);
                    appendU16 (out, 0);
                    appendU16 (out, r.port);
                    writeName (out, known, r.target);
                    break;
                case DnsType::txt:
                    for (const auto& text : r.texts)
                    {
                        // Each text has a single length byte in front of it, so it may hold at
                        // most 255 bytes.
                        out.push_back (static_cast<uint8_t> (text.size()));
                        out.insert (out.end(), text.begin(), text.end());
                    }
                    break;
                default: break;
            }

            // The length field's own two bytes do not count: an address record gives 4, stored as
            // 00 04.
            const size_t dataLength = out.size() - lengthAt - 2;
            out[lengthAt] = static_cast<uint8_t> (dataLength >> 8);
            out[lengthAt + 1] = static_cast<uint8_t> (dataLength & 0xffu);
        }
    }

    return out;
}

} // namespace korvalin::test
