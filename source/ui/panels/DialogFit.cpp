#include "ui/panels/DialogFit.h"

namespace korvalin
{

namespace
{
    /** Watches a new dialog until its window manager has framed and placed it, moves the dialog inside the
        usable area whenever that frame pushes it out, and deletes itself; also when the dialog goes first. */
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
        static constexpr juce::uint32 giveUpMilliseconds = 10000;

        void timerCallback() override
        {
            if (fitToFrame() && movedSinceFramed)
            {
                finish();
                return;
            }

            if (juce::Time::getMillisecondCounter() - started > giveUpMilliseconds)
                finish();
        }

        /** A window manager announces the frame before it moves the window to where it places it, and on a
            busy machine the move can come well after: the watch ends only once the dialog, framed, has been
            moved and lies inside. The move is fitted on the next poll, as the framework does not pass bounds
            set while it reports the window manager's move on to the display. */
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            if (findFrame())
                movedSinceFramed = true;
        }

        juce::ComponentPeer::OptionalBorderSize findFrame() const
        {
            auto* peer = dialog.getPeer();
            const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();

            if (! frame || (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0))
                return {};

            return frame;
        }

        /** Moves the framed dialog back inside the usable area where needed; true when it lies inside as it is,
            false while no frame is known. */
        bool fitToFrame()
        {
            const auto frame = findFrame();

            if (! frame)
                return false;

            const auto bounds = dialog.getBounds();
            const auto fitted = fitDialogContentBounds (bounds, getUsableDisplayArea (&dialog), *frame);

            if (fitted != bounds)
                dialog.setBounds (fitted);

            return fitted == bounds;
        }

        void componentBeingDeleted (juce::Component&) override { finish(); }

        void finish()
        {
            stopTimer();
            dialog.removeComponentListener (this);
            delete this;
        }

        juce::Component& dialog;
        bool movedSinceFramed = false;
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
