#pragma once

#include "ui/update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** A small clickable "Update <version>" badge, shown only while the checker knows of a newer version; a
    click opens the update page, which the tooltip names. It asks the checker twice a second (a lock and
    two short copies) and changes only when the answer does. Message thread. */
class UpdateNotice : public juce::Button,
                     private juce::Timer
{
public:
    explicit UpdateNotice (UpdateChecker& checkerToShow);
    ~UpdateNotice() override;

    /** Takes the checker's current answer: visibility, caption and tooltip. */
    void refresh();

    static constexpr int pollIntervalMs = 500;

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;
    void timerCallback() override { refresh(); }

    UpdateChecker& checker;
    juce::String shownVersion, shownPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotice)
};

} // namespace korvalin
