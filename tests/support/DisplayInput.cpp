#include "DisplayInput.h"

#include "CommandRunner.h"

#include <cstdlib>

namespace korvalin::test
{

namespace
{
    // The X pointer buttons that a wheel notch presses.
    constexpr const char* wheelTowardsUser = "5";
    constexpr const char* wheelAwayFromUser = "4";

    // Between two notches or keys, so that each reaches the program as an event of its own.
    constexpr const char* gapMs = "40";

    bool xdotool (juce::StringArray arguments)
    {
        arguments.insert (0, "xdotool");
        return runCommandToEnd (arguments).succeeded();
    }
}

::testing::AssertionResult canSendDisplayInput()
{
    return isProgramInstalled ("xdotool");
}

bool movePointerTo (juce::Point<int> screenPoint)
{
    return xdotool ({ "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y) });
}

bool clickOnScreen (juce::Point<int> screenPoint)
{
    return xdotool ({ "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y), "click", "1" });
}

bool turnWheel (int steps)
{
    if (steps == 0)
        return true;

    return xdotool ({ "click", "--repeat", juce::String (std::abs (steps)), "--delay", gapMs,
                      steps > 0 ? wheelTowardsUser : wheelAwayFromUser });
}

bool pressKeys (const juce::String& keyNames)
{
    auto arguments = juce::StringArray ({ "key", "--delay", gapMs });
    arguments.addTokens (keyNames, " ", {});
    return xdotool (arguments);
}

bool typeText (const juce::String& text)
{
    return xdotool ({ "type", "--delay", gapMs, text });
}

} // namespace korvalin::test
