#include "platform/net/HostAddress.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct HostCase
{
    std::string text;
    HostForm form;
    std::string target;   // for a refused text: a piece of the reason
};

constexpr const char* notFourDecimals = "four decimal numbers from 0 to 255";
constexpr const char* zeroPadded = "without leading zeros";

// Every form the C library would dial as a number is either a plain dotted address or refused, never looked up.
TEST (HostAddress, ReadsEachTextAsAPersonReadsItOrRefusesIt)
{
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
        { "fe80::1%", HostForm::refused, "zone" },
        { "fe80::1%no-such-interface", HostForm::refused, "no network interface no-such-interface" },
        { "fe80::1%lo/x", HostForm::refused, "zone" },
        { "::1::2", HostForm::refused, "not an IPv6 address" },
        { "::ffff:127.0.0.001", HostForm::refused, "not an IPv6 address" },
        { "[1.2.3.4]", HostForm::refused, "not an IPv6 address" },
        { "[::1", HostForm::refused, "bracket" },
        { "::1]", HostForm::refused, "bracket" },
        { "bridge.local:443", HostForm::refused, "not an IPv6 address" },
        { "bridge%lo", HostForm::refused, "not an IPv6 address" },

        { "bridge.local", HostForm::name, "bridge.local" },
        { "bridge-1.local", HostForm::name, "bridge-1.local" },
        { "under_score", HostForm::name, "under_score" },
        { "deadbeef", HostForm::name, "deadbeef" },
        { "1.2.3.4a", HostForm::name, "1.2.3.4a" },
        { std::string (253, 'a'), HostForm::name, std::string (253, 'a') },

        { std::string (254, 'a'), HostForm::refused, "longer than 253" },
        { "", HostForm::refused, "no address" },
        { "a b", HostForm::refused, "not a host name or address" },
        { " 192.168.1.9", HostForm::refused, "not a host name or address" },
        { "1.2.3.4 ", HostForm::refused, "not a host name or address" },
        { "host/path", HostForm::refused, "not a host name or address" },
        { "user@host", HostForm::refused, "not a host name or address" },
        { "host\r\n", HostForm::refused, "not a host name or address" },
        { "b\xc3\xbc" "cher.example", HostForm::refused, "not a host name or address" },
    };

    for (const auto& c : cases)
    {
        const auto reading = readHost (c.text);
        EXPECT_EQ (reading.form, c.form) << c.text;

        if (c.form == HostForm::refused)
        {
            EXPECT_TRUE (reading.target.empty()) << c.text;
            EXPECT_NE (reading.refusal.find (c.target), std::string::npos) << c.text << ": " << reading.refusal;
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
