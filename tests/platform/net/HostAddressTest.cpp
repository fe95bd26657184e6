/*
 * Pins how a host text typed by a person is sorted into IPv4 address, IPv6 address, name or
 * refusal. A table pairs each text with the expected form and either the text to connect to or the
 * reason for refusing it. One loop reads the entries and checks that a result carries a target or
 * a refusal, never both.
 */
#include "platform/net/HostAddress.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

// One text with its expected reading. The last field has two meanings, chosen by the form, which
// lets accepted and refused texts share a table.
struct HostCase
{
    std::string text;
    HostForm form;
    std::string target;   // for a refused text: the reason
};

// The reasons are compared word for word, so a changed wording in the reader has to be changed
// here too.
constexpr const char* notFourDecimals = "an IPv4 address is four decimal numbers from 0 to 255";
constexpr const char* zeroPadded = "an IPv4 address is written without leading zeros";
constexpr const char* notIpv6 = "not an IPv6 address";
constexpr const char* notZone = "not an IPv6 zone after the %";
constexpr const char* unpaired = "a bracket without its pair";

// Every form the C library would dial as a number is either a plain dotted address or refused, never looked up.
TEST (HostAddress, ReadsEachTextAsAPersonReadsItOrRefusesIt)
{
    // Brackets are stripped from an accepted IPv6 address, while its zone stays. A colon or a
    // percent sign makes a text an IPv6 attempt, which is why bridge.local:443 is refused as a bad
    // address and not as a bad name. The cases with %lo need an interface of that name on the
    // machine. A numeric zone passes even on ::1, where a named one does not. An empty reason at
    // the end of the table means that the reader gives none.
    const HostCase cases[] = {
        { "192.168.1.10", HostForm::ipv4, "192.168.1.10" },
        { "0.0.0.0", HostForm::ipv4, "0.0.0.0" },
        { "255.255.255.255", HostForm::ipv4, "255.255.255.255" },
        { "127.0.0.1", HostForm::ipv4, "127.0.0.1" },

        { "192.168.001.010", HostForm::refused, zeroPadded },   // the C library dials 192.168.1.8
        { "127.0.0.001", HostForm::refused, zeroPadded },
        { "0177.0.0.1", HostForm::refused, zeroPadded },        // octal 127
        { "127.1", HostForm::refused, notFourDecimals },        // the C library dials 127.0.0.1
        { "10.1.2", HostForm::refused, notFourDecimals },
        { "2130706433", HostForm::refused, notFourDecimals },   // one number: 127.0.0.1
        { "0x7f.1", HostForm::refused, notFourDecimals },       // hexadecimal
        { "0x7f000001", HostForm::refused, notFourDecimals },
        { "127.0.0.0x1", HostForm::refused, notFourDecimals },
        { "192.168.1.256", HostForm::refused, notFourDecimals },
        { "1.2.3.4.5", HostForm::refused, notFourDecimals },
        { "1..2.3", HostForm::refused, notFourDecimals },
        { "127.0.0.1.", HostForm::refused, notFourDecimals },
        { "1234.1.1.1", HostForm::refused, notFourDecimals },

        { "::1", HostForm::ipv6, "::1" },
        { "[::1]", HostForm::ipv6, "::1" },
        { "fe80::1", HostForm::ipv6, "fe80::1" },
        { "fe80::1%lo", HostForm::ipv6, "fe80::1%lo" },
        { "[fe80::1%lo]", HostForm::ipv6, "fe80::1%lo" },
        { "fe80::1%1", HostForm::ipv6, "fe80::1%1" },
        { "[fe80::1%2]", HostForm::ipv6, "fe80::1%2" },
        { "::ffff:127.0.0.1", HostForm::ipv6, "::ffff:127.0.0.1" },
        { "fe80::1%", HostForm::refused, notZone },
        { "fe80::1%no-such-interface", HostForm::refused, "no network interface no-such-interface" },
        { "::1%lo", HostForm::refused, "a zone by name goes only with a link-local address" },
        { "::1%1", HostForm::ipv6, "::1%1" },
        { "fe80::1%lo/x", HostForm::refused, notZone },
        { "::1::2", HostForm::refused, notIpv6 },
        { "::ffff:127.0.0.001", HostForm::refused, notIpv6 },
        { "[1.2.3.4]", HostForm::refused, notIpv6 },
        { "[::1", HostForm::refused, unpaired },
        { "::1]", HostForm::refused, unpaired },
        { "bridge.local:443", HostForm::refused, notIpv6 },
        { "bridge%lo", HostForm::refused, notIpv6 },

        { "bridge.local", HostForm::name, "bridge.local" },
        { "bridge-1.local", HostForm::name, "bridge-1.local" },
        { "under_score", HostForm::name, "under_score" },
        { "deadbeef", HostForm::name, "deadbeef" },
        { "1.2.3.4a", HostForm::name, "1.2.3.4a" },
        { std::string (253, 'a'), HostForm::name, std::string (253, 'a') },

        { std::string (254, 'a'), HostForm::refused, "" },
        { "", HostForm::refused, "" },
        { "a b", HostForm::refused, "" },
        { " 192.168.1.9", HostForm::refused, "" },
        { "1.2.3.4 ", HostForm::refused, "" },
        { "host/path", HostForm::refused, "" },
        { "user@host", HostForm::refused, "" },
        { "host\r\n", HostForm::refused, "" },
        { "b\xc3\xbc" "cher.example", HostForm::refused, "" },
    };

    for (const auto& c : cases)
    {
        const auto reading = readHost (c.text);
        EXPECT_EQ (reading.form, c.form) << c.text;

        if (c.form == HostForm::refused)
        {
            // A refused text must not leave a target behind that a caller could dial by mistake.
            EXPECT_TRUE (reading.target.empty()) << c.text;
            // For texts that are neither address nor usable name this expects an empty refusal, so
            // callers have to test the form and not the reason.
            EXPECT_EQ (reading.refusal, c.target) << c.text;
        }
        else
        {
            EXPECT_EQ (reading.target, c.target) << c.text;
            EXPECT_TRUE (reading.refusal.empty()) << c.text;
        }
    }
}

} // namespace
} // namespace korvalin
