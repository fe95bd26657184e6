#include "processor/KorvalinSyncProcessor.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

TEST (PresetListing, AFileNamedOnlyByItsExtensionIsNotListedSinceNoListedNameOpensIt)
{
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    const auto folder = KorvalinSyncProcessor::getPresetsFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (const char* name : { ".xml", "Live.xml", ".hidden.xml" })
        folder.getChildFile (name).replaceWithText ("<PARAMS/>");

    juce::StringArray expected;
    expected.addArray (std::initializer_list<const char*> { ".hidden", "Live" });
    EXPECT_EQ (processor.listPresets(), expected);
}

} // namespace
} // namespace korvalin
