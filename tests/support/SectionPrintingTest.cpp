/*
 * Checks that each section prints as its name and any other value as its number.
 */
#include "support/SectionPrinting.h"

#include <gtest/gtest.h>

namespace korvalin::test
{
namespace
{

TEST (SectionPrinting, NamesEverySectionAndNumbersAnythingElse)
{
    // The two casts make values that match no case of PrintTo's switch and so reach the line after
    // it.
    const struct { SectionState section; const char* text; } cases[] {
        { Calm, "Calm" }, { Building, "Building" }, { Sustained, "Sustained" }, { Falling, "Falling" },
        { Breakdown, "Breakdown" }, { static_cast<SectionState> (5), "SectionState 5" },
        { static_cast<SectionState> (-1), "SectionState -1" },
    };

    // Goes through googletest's own printer, so the test also shows that it finds PrintTo.
    for (const auto& c : cases)
        EXPECT_EQ (::testing::PrintToString (c.section), c.text);
}

} // namespace
} // namespace korvalin::test
