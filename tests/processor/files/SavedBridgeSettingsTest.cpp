/*
 * Sends channel ids of many JSON kinds through the bridge file parser and the settings reader, and
 * checks that each arrives as a value from 0 to 255.
 */
#include "processor/files/BridgeFileReading.h"
#include "processor/files/SavedBridgeSettings.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

TEST (SavedBridgeSettings, ChannelIdsOfAnyNumberOrTextKeepTheirLowEightBits)
{
    struct Case
    {
        const char* id;
        int expected;
    };

    // 300 is 256 + 44 and keeps 44, while -1 has all low bits set and gives 255. Fractions are
    // dropped toward zero first, so -1.5 becomes -1 and then 255.
    const Case cases[] {
        { "3", 3 }, { "300", 44 }, { "-1", 255 }, { "999999999999999999", 999999999999999999 % 256 },
        { "1.9", 1 }, { "-1.5", 255 }, { "1e300", 0 }, { "-1e300", 0 }, { "1e9999", 0 }, { "257.5e0", 1 },
        { "\"300\"", 44 }, { "\"-1\"", 255 }, { "\"-9223372036854775808\"", 0 }, { "\"99999999999999999999999\"", 255 },
        { "true", 1 }, { "null", 0 }, { "[5]", 0 }, { "{}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The other fields are filled in so that the settings stay valid whatever the id is. The
        // id goes in as raw JSON, so a case carries its own quotes when it means a string.
        const auto saved = parseBridgeFileText (juce::String ("{\"bridgeIp\":\"10.0.0.2\",\"username\":\"u\",\"clientKey\":\"00\","
                                                              "\"entertainmentConfigId\":\"cfg\",\"channelIds\":[")
                                                + c.id + "]}");
        const auto settings = readSavedBridgeSettings (saved);
        ASSERT_TRUE (settings.isValid());
        EXPECT_EQ (settings.channelIds[0], c.expected);
    }
}

} // namespace
} // namespace korvalin
