#include "DialogFit.h"

namespace korvalin
{

juce::BorderSize<int> getDialogFrameAllowance()
{
    return { 40, 8, 8, 8 };
}

juce::Rectangle<int> getUsableDisplayArea (const juce::Component* near)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    if (near != nullptr && near->isShowing())
        display = displays.getDisplayForRect (near->getScreenBounds());

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> getLargestDialogContent (juce::Rectangle<int> usableArea)
{
    return getDialogFrameAllowance().subtractedFrom (usableArea).withZeroOrigin();
}

juce::Rectangle<int> fitDialogContentBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<int> usableArea)
{
    const auto room = getDialogFrameAllowance().subtractedFrom (usableArea);
    const auto fitted = contentBounds.withSize (juce::jmin (contentBounds.getWidth(), room.getWidth()),
                                                juce::jmin (contentBounds.getHeight(), room.getHeight()));
    return fitted.constrainedWithin (room);
}

} // namespace korvalin
