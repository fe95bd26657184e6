#include "DialogFit.h"

namespace korvalin
{

namespace
{
    /** Watches a new dialog until its window manager reports the frame it gave it, moves the dialog inside the
        usable area if that frame pushed it out, and deletes itself; also when the dialog goes first. */
    class FramePlacementWatch final : private juce::Timer, private juce::ComponentListener
    {
    public:
        explicit FramePlacementWatch (juce::Component& dialogToWatch) : dialog (dialogToWatch)
        {
            dialog.addComponentListener (this);
            startTimer (pollMilliseconds);
        }

    private:
        // The frame is announced by a window property, which the framework takes without telling any
        // component, so it is looked for a few times a second; without a window manager none ever comes.
        static constexpr int pollMilliseconds = 50;
        static constexpr juce::uint32 giveUpMilliseconds = 5000;

        void timerCallback() override
        {
            auto* peer = dialog.getPeer();
            const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();

            if (frame && (frame->getTopAndBottom() > 0 || frame->getLeftAndRight() > 0))
            {
                const auto bounds = dialog.getBounds();
                const auto fitted = fitDialogContentBounds (bounds, getUsableDisplayArea (&dialog), *frame);

                if (fitted != bounds)
                    dialog.setBounds (fitted);

                finish();
                return;
            }

            if (juce::Time::getMillisecondCounter() - started > giveUpMilliseconds)
                finish();
        }

        void componentBeingDeleted (juce::Component&) override { finish(); }

        void finish()
        {
            stopTimer();
            dialog.removeComponentListener (this);
            delete this;
        }

        juce::Component& dialog;
        const juce::uint32 started = juce::Time::getMillisecondCounter();
    };
}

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

juce::Rectangle<int> fitDialogContentBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<int> usableArea,
                                             juce::BorderSize<int> frame)
{
    const auto room = frame.subtractedFrom (usableArea);
    const auto fitted = contentBounds.withSize (juce::jmin (contentBounds.getWidth(), room.getWidth()),
                                                juce::jmin (contentBounds.getHeight(), room.getHeight()));
    return fitted.constrainedWithin (room);
}

void keepInsideUsableAreaOnceFramed (juce::Component& dialog)
{
    new FramePlacementWatch (dialog);
}

} // namespace korvalin
