#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace korvalin::test
{

/** A top-level window that needs no display. Its peer gathers the areas that components ask to have repainted
    and, when told, paints them into an image the way a real window's peer does once per display refresh. It can
    be minimised like a real window, which makes everything in it stop showing. Message thread only. */
class OffscreenWindow : public juce::Component
{
public:
    /** Shows the content at the window's top-left corner; the window keeps the content's size. */
    explicit OffscreenWindow (juce::Component& content);
    ~OffscreenWindow() override;

    /** Paints the areas asked for since the last call and forgets them; returns their size in pixels. */
    std::int64_t paintPendingAreas();

    /** The areas asked to be repainted since the last paint. */
    const juce::RectangleList<int>& pendingAreas() const noexcept;

    /** Pixels of the areas in a list (the list's rectangles never overlap). */
    static std::int64_t pixelsIn (const juce::RectangleList<int>& areas) noexcept;

    void setMinimised (bool shouldBeMinimised);

    /** What was painted so far. */
    const juce::Image& image() const noexcept;

    void childBoundsChanged (juce::Component* child) override;

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

private:
    class Peer;
    Peer* peer = nullptr;
};

} // namespace korvalin::test
