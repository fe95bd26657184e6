#include "engine/bus/KorvalinBus.h"
#include "support/ChildComponents.h"
#include "support/DisplayInput.h"
#include "support/EditorDialogs.h"
#include "support/LoopbackBridgeSettings.h"
#include "support/MessageLoop.h"
#include "support/SteppedBandLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace korvalin
{
namespace
{

using test::pumpUntil;

/** A control of a dialog that the wheel is turned over, and how its dialog is set up and reached. */
struct WheelCase
{
    const char* name;
    test::DialogRoute route;
    int bands;    // band layout when the dialog opens: the six named default bands, or B1, B2, ...
    int lights;   // lights of the entertainment area
    std::function<juce::Component* (juce::Component& panel)> control;
};

void PrintTo (const WheelCase& c, std::ostream* out) { *out << c.name; }

juce::Component* byTooltip (juce::Component& panel, const juce::String& start)
{
    return test::findDescendant<juce::Component> (panel, [&start] (juce::Component& c)
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c);
        return dynamic_cast<juce::Label*> (&c) == nullptr && client != nullptr && client->getTooltip().startsWith (start);
    });
}

juce::Component* firstSlider (juce::Component& panel)
{
    return test::findDescendant<juce::Slider> (panel, [] (juce::Slider& s) { return s.isShowing(); });
}

juce::Component* firstComboBox (juce::Component& panel)
{
    return test::findDescendant<juce::ComboBox> (panel, [] (juce::ComboBox& b) { return b.isShowing(); });
}

/** The view that scrolls the panel: the dialog's own, or one the panel holds. */
juce::Viewport* findScrollingView (juce::DialogWindow& dialog)
{
    auto* content = dialog.getContentComponent();

    if (auto* view = dynamic_cast<juce::Viewport*> (content))
        return view;

    return content != nullptr ? test::findDescendant<juce::Viewport> (*content, [] (juce::Viewport& v) { return v.isShowing(); })
                              : nullptr;
}

class DialogWheel : public test::EditorDialogsOnTheDisplay<::testing::TestWithParam<WheelCase>>
{
protected:
    void TearDown() override
    {
        EditorDialogsOnTheDisplay::TearDown();
        processor->bus->setBridgeSettings ({});
    }

    /** Turns the wheel over whatever lies under the pointer and waits until the program has taken every step. */
    void turnWheel (int steps)
    {
        test::PointerInputCounter counter;
        ASSERT_TRUE (test::turnWheel (steps));
        ASSERT_TRUE (pumpUntil ([&counter, steps] { return counter.wheelSteps >= std::abs (steps); }, 10000))
            << counter.wheelSteps << " of " << std::abs (steps) << " wheel steps arrived";
        test::pumpMessages();
    }
};

TEST_P (DialogWheel, ScrollsTheDialogWhereItScrollsAndNeverChangesASetting)
{
    const auto& c = GetParam();

    if (c.bands != 6)
        processor->setBandConfig (test::makeSteppedBandLayout (c.bands));

    processor->bus->setBridgeSettings (test::makeLoopbackBridgeSettings (c.lights));

    auto* dialog = test::openDialog (*editor, c.route);
    ASSERT_NE (dialog, nullptr);
    auto* panel = test::findPanel<juce::Component> (*dialog);
    ASSERT_NE (panel, nullptr);
    auto* control = c.control (*panel);
    ASSERT_NE (control, nullptr);
    ASSERT_TRUE (test::pointAt (*control)) << "the pointer never reached the control";

    auto* view = findScrollingView (*dialog);
    const bool scrolls = view != nullptr && view->canScrollVertically();
    const auto before = settings();
    const auto top = scrolls ? view->getViewPositionY() : 0;
    RecordProperty ("scrolls", scrolls ? "yes" : "no");

    // Five steps towards the user, as over the Sub gain slider once: the view moves, no setting does, also
    // once other controls have come under the pointer.
    turnWheel (5);

    if (scrolls)
    {
        EXPECT_GT (view->getViewPositionY(), top) << "the view did not move";
    }

    EXPECT_TRUE (settings() == before) << "a setting changed under the wheel";

    const auto lowered = scrolls ? view->getViewPositionY() : 0;
    turnWheel (-5);

    if (scrolls)
    {
        EXPECT_LT (view->getViewPositionY(), lowered) << "the view did not move back";
    }

    EXPECT_TRUE (settings() == before) << "a setting changed under the wheel";
}

const WheelCase wheelCases[] = {
    { "TuneSubGainSlider", { "Tune" }, 6, 0,
      [] (juce::Component& p) { return byTooltip (p, "Gain for the Sub band"); } },
    { "TuneFloorSlider", { "Tune" }, 6, 0,
      [] (juce::Component& p) { return byTooltip (p, "Minimum brightness"); } },
    { "TuneSubEffectBox", { "Tune" }, 6, 0,
      [] (juce::Component& p) { return byTooltip (p, "Effect for the Sub band"); } },
    { "TuneWithTwelveBandsFirstGainSlider", { "Tune" }, 12, 0,
      [] (juce::Component& p) { return byTooltip (p, "Gain for the B1 band"); } },
    { "ChannelRoutingBandSelector", { "Channels" }, 6, 64, firstComboBox },
    { "BandLayoutSplitSlider", { "Tune", "Bands" }, 6, 0, firstSlider },
    { "PaletteColourSlider", { "Tune", "Colours" }, 6, 0, firstSlider },
};

INSTANTIATE_TEST_SUITE_P (Controls, DialogWheel, ::testing::ValuesIn (wheelCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
