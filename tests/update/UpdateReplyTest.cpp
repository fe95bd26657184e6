/*
 * Pins down which reply bodies parseUpdateReply accepts and what text it takes from them. A table
 * pairs each body with the expected version and URL, and a separate test feeds it extreme nesting.
 * No network or checker is involved.
 */
#include "ui/update/UpdateReply.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct ReplyCase
{
    const char* body;
    bool accepted;
    // Read only for accepted bodies, so refused ones leave both texts blank.
    const char* version;
    const char* url;
};

std::ostream& operator<< (std::ostream& out, const ReplyCase& c) { return out << c.body; }

class UpdateReplyBody : public ::testing::TestWithParam<ReplyCase> {};

TEST_P (UpdateReplyBody, GivesVersionAndUrlOnlyForAnObjectWithAVersion)
{
    // Decoded as UTF-8 because one body holds β and é, which a plain conversion from char would
    // not read as single characters.
    const auto reply = parseUpdateReply (juce::String::fromUTF8 (GetParam().body));

    // Fatal on a mismatch, so the texts are compared only when acceptance is as expected.
    ASSERT_EQ (reply.has_value(), GetParam().accepted);

    if (reply.has_value())
    {
        EXPECT_EQ (reply->version, juce::String::fromUTF8 (GetParam().version));
        EXPECT_EQ (reply->url, juce::String::fromUTF8 (GetParam().url));
    }
}

// Version and URL are judged differently: a null or object url just becomes blank, while a null,
// object or array version refuses the whole reply. The limit of 40 counts characters, not bytes:
// the version with β and é takes 42 bytes in UTF-8 and passes.
INSTANTIATE_TEST_SUITE_P (Table, UpdateReplyBody, ::testing::Values (
    ReplyCase { R"({"version":"0.2.0","url":"https://dl.test/x"})", true, "0.2.0", "https://dl.test/x" },
    ReplyCase { R"({"version":"0.2.0"})", true, "0.2.0", "" },
    ReplyCase { R"({"url":"https://dl.test/x","version":"0.1.1","channel":"beta","notes":[1,2]})", true, "0.1.1", "https://dl.test/x" },
    ReplyCase { R"({"version":2,"url":7})", true, "2", "7" },                 // converted to text
    ReplyCase { R"({"version":"0.2.0","url":null})", true, "0.2.0", "" },
    ReplyCase { R"({"version":"0.2.0","url":{"href":"x"}})", true, "0.2.0", "" },
    ReplyCase { R"({"version":"0.2.0-βéta.1+build.2024.06.30.abcdef0123","url":"x"})", true,
                "0.2.0-βéta.1+build.2024.06.30.abcdef0123", "x" },    // 40 characters, one line
    ReplyCase { R"({"version":"0.2.0-beta.1+build.2024.06.30.abcdef01234"})", false, "", "" },   // 41
    ReplyCase { R"({"version":"0.2.0\r\n","url":"x"})", false, "", "" },
    ReplyCase { R"({"version":"0.2.0\tfinal"})", false, "", "" },
    ReplyCase { R"({"version":"0.2.0\u0085"})", false, "", "" },          // next line (C1 control)
    ReplyCase { R"({"version":"0.2.0\u2028next"})", false, "", "" },      // line separator
    ReplyCase { R"({"version":"\u200f0.2.0"})", false, "", "" },          // right-to-left mark
    ReplyCase { R"({"version":"0.2.0\u2066x\u2069"})", false, "", "" },  // isolate
    ReplyCase { R"({"version":"","url":"https://dl.test/x"})", false, "", "" },
    ReplyCase { R"({"url":"https://dl.test/x"})", false, "", "" },
    ReplyCase { R"({"version":null})", false, "", "" },
    ReplyCase { R"({"version":{"major":1}})", false, "", "" },
    ReplyCase { R"({"version":["0.2.0"]})", false, "", "" },
    ReplyCase { R"(["0.2.0"])", false, "", "" },
    ReplyCase { R"("0.2.0")", false, "", "" },
    ReplyCase { "<html><body>404 Not Found</body></html>", false, "", "" },
    ReplyCase { R"({"version":"0.2.0",})", false, "", "" },
    ReplyCase { "", false, "", "" }));

TEST (UpdateReply, DeepNestingIsRefusedWithoutHarm)
{
    // The brackets balance and the version is acceptable, so only the depth of 100000 arrays can
    // cause the refusal. It sits in a member the parser's caller does not need, which shows that
    // the whole body is judged.
    const auto body = "{\"version\":\"0.2.0\",\"x\":" + juce::String::repeatedString ("[", 100000)
                    + juce::String::repeatedString ("]", 100000) + "}";
    EXPECT_FALSE (parseUpdateReply (body).has_value());
}

} // namespace
} // namespace korvalin
