/*
 * Runs a table of addresses through isBrowsableWebAddress and compares each verdict with the
 * expected one, each row being a test of its own. The accepted rows show what may vary, such as
 * upper case, a port, a user part or an IPv6 host; the refused rows each break one requirement.
 */
#include "ui/update/BrowserAddress.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct AddressCase
{
    const char* address;
    bool browsable;
};

// GoogleTest prints a parameter through this operator, so a failure shows the address instead of
// raw bytes.
std::ostream& operator<< (std::ostream& out, const AddressCase& c) { return out << '"' << c.address << '"'; }

class AddressFromOutside : public ::testing::TestWithParam<AddressCase> {};

TEST_P (AddressFromOutside, IsOpenedOnlyWhenAPlainWebAddress)
{
    // Decoding as UTF-8 turns the bytes c3 a9 of one row into a single non-ASCII character.
    EXPECT_EQ (isBrowsableWebAddress (juce::String::fromUTF8 (GetParam().address)), GetParam().browsable);
}

INSTANTIATE_TEST_SUITE_P (Table, AddressFromOutside, ::testing::Values (
    AddressCase { "https://korvalin.example/sync/download", true },
    AddressCase { "http://dl.test:8080/get?v=0.2.0&os=linux#top", true },
    AddressCase { "HTTPS://DL.TEST/", true },
    AddressCase { "https://user@dl.test/a%20b", true },
    AddressCase { "https://[::1]:8443/x", true },
    AddressCase { "file:///etc/passwd", false },
    AddressCase { "javascript:alert(1)", false },
    AddressCase { "korvalin://update", false },
    AddressCase { "ftp://dl.test/x", false },
    AddressCase { "/download/0.2.0", false },
    AddressCase { "dl.test/download", false },
    AddressCase { "https:dl.test", false },
    AddressCase { "https://", false },
    AddressCase { "https:///path", false },
    AddressCase { "https://user@/x", false },
    AddressCase { "https://:443/x", false },
    AddressCase { "https://dl.test/$(touch /tmp/x)", false },   // the launch goes through a shell
    AddressCase { "https://dl.test/`id`", false },
    AddressCase { "https://dl.test/\"; id; \"", false },
    AddressCase { "https://dl.test/a b", false },
    AddressCase { "https://dl.test/a\\b", false },
    AddressCase { "https://dl.test/\xc3\xa9", false },
    AddressCase { " https://dl.test/", false },
    AddressCase { "", false }));

} // namespace
} // namespace korvalin
