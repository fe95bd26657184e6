/*
 * Walks a component tree from its root down and turns wheel handling off; controls added after the
 * call are not reached.
 */
#include "ui/panels/DialogWheel.h"

namespace korvalin
{

void leaveTheWheelToTheDialog (juce::Component& root)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&root))
        slider->setScrollWheelEnabled (false);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&root))
        box->setScrollWheelEnabled (false);

    for (auto* child : root.getChildren())
        leaveTheWheelToTheDialog (*child);
}

} // namespace korvalin
