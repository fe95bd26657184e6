/*
 * Checks computeAutoGate, which turns a band's recorded levels into a gate height. The cases pin
 * its arithmetic: the smaller of the 75th percentile and 85 % of the 98th percentile, held between
 * 0 and 0.9, and 0 when the band's peak is too quiet. Mixed levels are built in a known sorted
 * order and then shuffled, so reading entries without sorting them first gives a wrong gate.
 */
#include "ui/spectrum/AutoGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace korvalin
{
namespace
{

std::vector<float> constantLevels (float value, int count)
{
    return std::vector<float> (static_cast<size_t> (count), value);
}

/** Levels whose sorted order is given, handed over shuffled, since the ring's order carries no meaning. */
std::vector<float> shuffled (std::vector<float> levels)
{
    // The fixed seed gives the same shuffle on every run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random (1234);
    std::shuffle (levels.begin(), levels.end(), random);
    return levels;
}

/** Runs of equal levels, handed over shuffled. */
std::vector<float> runs (std::initializer_list<std::pair<int, float>> countAndLevel)
{
    std::vector<float> levels;

    for (const auto& [count, level] : countAndLevel)
        levels.insert (levels.end(), static_cast<size_t> (count), level);

    return shuffled (levels);
}

struct AutoGateCase
{
    const char* name;
    std::vector<float> levels;
    float expectedGate;
};

// GoogleTest finds this overload when it prints a parameter; without it a failure would show the
// bytes of the struct.
void PrintTo (const AutoGateCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoGateTable : public ::testing::TestWithParam<AutoGateCase>
{
};

TEST_P (AutoGateTable, GateSitsUnderTheBandsPeaks)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (computeAutoGate (c.levels.data(), static_cast<int> (c.levels.size())), c.expectedGate);
}

// The entry numbers follow trunc (percentile * (count - 1)). Run lengths end right at the entry
// under test: 384 levels of 0.2 fill entries 0 to 383, so an index one too high would read 1.0 and
// give 0.85 instead of 0.2. The quiet band at 0.03 must give 0, not 0.85 * 0.03.
INSTANTIATE_TEST_SUITE_P (
    Levels, AutoGateTable,
    ::testing::Values (
        AutoGateCase { "SteadyHalfLevel", constantLevels (0.5f, 512), 0.425f },
        AutoGateCase { "QuietBand", constantLevels (0.03f, 512), 0.0f },
        AutoGateCase { "PeakJustAtQuietThreshold", constantLevels (0.05f, 60), 0.85f * 0.05f },
        AutoGateCase { "SilentBand", constantLevels (0.0f, 100), 0.0f },
        // 512 entries: the 75th percentile is sorted entry 383, the 98th entry 500.
        AutoGateCase { "HighP75TakesEightyFivePercentOfPeak", runs ({ { 300, 0.1f }, { 200, 0.95f }, { 12, 1.0f } }), 0.85f },
        AutoGateCase { "LowP75IsTheGate", runs ({ { 384, 0.2f }, { 128, 1.0f } }), 0.2f },
        AutoGateCase { "P98IsEntry500", runs ({ { 300, 0.5f }, { 201, 0.6f }, { 11, 1.0f } }), 0.85f * 0.6f },
        // 60 entries: the 75th percentile is sorted entry 44, the 98th entry 57.
        AutoGateCase { "SixtyEntriesP75IsEntry44", runs ({ { 45, 0.3f }, { 15, 0.6f } }), 0.3f },
        AutoGateCase { "SixtyEntriesP98IsEntry57", runs ({ { 45, 0.7f }, { 13, 0.8f }, { 2, 1.0f } }), 0.68f },
        AutoGateCase { "LevelsAboveOneAreCappedAtPointNine", constantLevels (2.0f, 80), 0.9f },
        AutoGateCase { "NegativeP75GivesZero", runs ({ { 80, -0.5f }, { 20, 0.5f } }), 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AutoGate, PercentilesComeFromTheSortedOrderNotTheRingOrder)
{
    // 512 entries: the 98th percentile is entry 500 and the 75th entry 383 of the sorted levels.
    std::vector<float> ascending;

    for (int k = 0; k < 512; ++k)
        ascending.push_back (static_cast<float> (k) / 511.0f);

    auto descending = ascending;
    std::reverse (descending.begin(), descending.end());

    // The 75th percentile decides here: 383 / 511 is about 0.750, below 0.85 * 500 / 511, about
    // 0.832.
    const auto expected = std::min (0.85f * ascending[500], ascending[383]);
    EXPECT_FLOAT_EQ (computeAutoGate (ascending.data(), 512), expected);
    EXPECT_FLOAT_EQ (computeAutoGate (descending.data(), 512), expected);
    EXPECT_FLOAT_EQ (computeAutoGate (shuffled (ascending).data(), 512), expected);
    EXPECT_FLOAT_EQ (expected, 383.0f / 511.0f);
}

TEST (AutoGate, ReadsNoMoreThanTheHistoryLengthAndNothingForAnEmptyHistory)
{
    auto levels = constantLevels (0.5f, 600);
    // Reading all 600 entries would put a 1.0 at the 98th percentile and give min (0.85, 0.5) =
    // 0.5 instead of 0.425.
    std::fill (levels.begin() + 512, levels.end(), 1.0f);

    EXPECT_FLOAT_EQ (computeAutoGate (levels.data(), 600), 0.425f);
    EXPECT_EQ (computeAutoGate (levels.data(), 0), 0.0f);
    EXPECT_EQ (computeAutoGate (nullptr, 100), 0.0f);
}

} // namespace
} // namespace korvalin
