/*
 * Ties a WindowAboveKeeper, built from the native handles of both windows, to the life of the
 * dialog: a guard on the heap holds it and frees itself when the dialog reports its deletion.
 */
#include "ui/panels/DialogStacking.h"

#include "platform/system/WindowStacking.h"

namespace korvalin
{

namespace
{
    /** Lives as long as the dialog it watches and deletes itself with it. */
    class StackingGuard final : private juce::ComponentListener
    {
    public:
        StackingGuard (juce::Component& dialogToWatch, void* dialogWindow, void* openerWindow)
            : dialog (dialogToWatch), keeper (dialogWindow, openerWindow)
        {
            dialog.addComponentListener (this);
        }

    private:
        void componentBeingDeleted (juce::Component&) override
        {
            dialog.removeComponentListener (this);
            delete this;
        }

        juce::Component& dialog;
        WindowAboveKeeper keeper;
    };
}

void keepAboveOpener (juce::Component& dialog, juce::Component& openedFrom)
{
    auto* dialogPeer = dialog.getPeer();
    auto* openerPeer = openedFrom.getPeer();

    // Components inside one window share a peer, and a window cannot be stacked above itself, so
    // that case ends here too.
    if (dialogPeer == nullptr || openerPeer == nullptr || dialogPeer == openerPeer)
        return;

    new StackingGuard (dialog, dialogPeer->getNativeHandle(), openerPeer->getNativeHandle());
}

} // namespace korvalin
