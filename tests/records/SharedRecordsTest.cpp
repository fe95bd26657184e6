#include "records/BandConfig.h"
#include "records/DefaultBandColours.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

namespace korvalin
{
namespace
{

TEST (BandConfig, DefaultLayoutIsSixNamedBandsWithZeroedRest)
{
    const auto config = makeDefaultBandConfig();
    ASSERT_EQ (config.count, 6);

    const float edges[] { 20, 60, 250, 500, 2000, 6000, 20000 };
    // The one test that knows the six default names: every other test takes them from getDefaultBandName.
    const char* names[] { "Sub", "Bass", "Low-Mid", "High-Mid", "Presence", "Brilliance" };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (config.bands[i].loHz, edges[i]);
        EXPECT_EQ (config.bands[i].hiHz, edges[i + 1]);
        EXPECT_STREQ (config.bands[i].name, names[i]);
        EXPECT_STREQ (getDefaultBandName (i), names[i]);
    }

    for (int i = 6; i < maxBands; ++i)
    {
        EXPECT_EQ (config.bands[i].loHz, 0.0f);
        EXPECT_EQ (config.bands[i].hiHz, 0.0f);
        EXPECT_STREQ (config.bands[i].name, "");
    }
}

TEST (BandConfig, NamesKeepAtMostFifteenBytesWithoutSplittingACharacter)
{
    struct Case { const char* input; const char* expected; };
    const Case cases[] {
        { "exactly15bytes!", "exactly15bytes!" },
        { "sixteen bytes!!!", "sixteen bytes!!" },
        { "fourteen bytes\xc3\xa9", "fourteen bytes" },             // é would end at byte 16
        { "thirteen byte\xc3\xa9xyz", "thirteen byte\xc3\xa9" },     // é ends exactly at byte 15
        { "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", // six euro signs
          "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        BandRange band;
        setBandName (band, c.input);
        EXPECT_STREQ (band.name, c.expected) << c.input;
        EXPECT_EQ (band.name[15], '\0');
    }
}

TEST (DefaultBandColours, IndexRuleSpreadsTheSixColours)
{
    auto indices = [] (int n)
    {
        std::vector<int> result;
        for (int i = 0; i < n; ++i)
            result.push_back (getDefaultColourIndex (i, n));
        return result;
    };

    EXPECT_EQ (indices (6), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (indices (12), (std::vector<int> { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5 }));
    EXPECT_EQ (indices (2), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (indices (1), (std::vector<int> { 0 }));
    EXPECT_EQ (getDefaultColourIndex (3, 0), 5);   // n = 0 counts as 1, then clamped
    EXPECT_EQ (getDefaultColourIndex (-1, 6), 0);
}

TEST (DefaultBandColours, TableEntries)
{
    // The one test that knows the six default colours: every other test takes them from the table, so a
    // changed colour fails here and nowhere else.
    const RgbFloat table[6] { { 0.71f, 0.47f, 1.0f }, { 0.45f, 0.55f, 1.0f }, { 0.27f, 0.85f, 1.0f },
                              { 0.20f, 1.0f, 0.65f }, { 1.0f, 0.53f, 0.0f }, { 1.0f, 0.08f, 0.58f } };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto entry = getDefaultColourEntry (i);
        EXPECT_FLOAT_EQ (entry.red, table[i].red);
        EXPECT_FLOAT_EQ (entry.green, table[i].green);
        EXPECT_FLOAT_EQ (entry.blue, table[i].blue);
    }

    const auto last = getDefaultBandColour (11, 12);
    EXPECT_FLOAT_EQ (last.red, 1.0f);
    EXPECT_FLOAT_EQ (last.green, 0.08f);
    EXPECT_FLOAT_EQ (last.blue, 0.58f);
}

TEST (DefaultBandColours, ChannelsRoundToEightBitsAsJuceColourDoes)
{
    // 0.3 * 255 is 76.5 exactly in float: a half step, where rounding rules differ (std::lround gives 77).
    const struct { float channel; int eightBit; } cases[] {
        { -1.0f, 0 }, { 0.0f, 0 }, { 0.001f, 0 }, { 0.3f, 76 }, { 0.5f, 128 }, { 0.999f, 255 }, { 1.0f, 255 }, { 7.0f, 255 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toEightBitChannel (c.channel), c.eightBit) << c.channel;

    // Every step and every half step between them reads as the window's juce::Colour reads the same channel.
    for (int halfSteps = 0; halfSteps <= 510; ++halfSteps)
    {
        const auto channel = static_cast<float> (halfSteps) / 510.0f;
        EXPECT_EQ (toEightBitChannel (channel), juce::Colour::fromFloatRGBA (channel, 0.0f, 0.0f, 1.0f).getRed())
            << channel;
    }
}

} // namespace
} // namespace korvalin
