#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{

int ignoreDisplayError (Display*, XErrorEvent*)
{
    return 0;
}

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
        {
            // The standalone program's framework ignores the display's errors: a window manager may reparent
            // a window between the framework's look at the window tree and its request, as when it restacks
            // modal windows. Without an application object the framework leaves Xlib's handler, which ends
            // the process, so the test binaries take the program's.
            XSetErrorHandler (ignoreDisplayError);
            return;
        }

        std::fflush (stdout);
        std::fputs ("this test binary needs an X display: run it through ctest or "
                    "tests/support/run-with-display.sh\n",
                    stderr);
        std::_Exit (1);
    }
};

const auto* const displayRequirement = ::testing::AddGlobalTestEnvironment (new DisplayRequirement);

} // namespace
