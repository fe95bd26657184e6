#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Linked only into the binaries whose tests open windows. Without an X server the framework's windows
// fail deep inside it, several tests in; such a run stops before the first test instead.
class DisplayRequirement : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const auto* display = std::getenv ("DISPLAY");
        const bool hasDisplay = display != nullptr && *display != '\0'
                                && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

        if (hasDisplay)
            return;

        std::fflush (stdout);
        std::fputs ("this test binary needs an X display: run it through ctest or "
                    "tests/support/run-with-display.sh\n",
                    stderr);
        std::_Exit (1);
    }
};

const auto* const displayRequirement = ::testing::AddGlobalTestEnvironment (new DisplayRequirement);

} // namespace
