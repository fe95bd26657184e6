/*
 * Stands in for a native window by giving JUCE a peer that records repaint requests instead of
 * drawing them. Requests collect in the peer's list until a paint is asked for, which renders just
 * those areas into an image kept between paints. The window's own methods forward to the peer and
 * fall back to empty results when there is none.
 */
#include "OffscreenWindow.h"

#include <algorithm>

namespace korvalin::test
{

class OffscreenWindow::Peer : public juce::ComponentPeer
{
public:
    Peer (juce::Component& window, int flags) : juce::ComponentPeer (window, flags) {}

    std::int64_t paintPendingAreas()
    {
        // The list is copied and cleared before painting, so a repaint requested by a component
        // while it paints is kept for the next call.
        const auto areas = pending;
        pending.clear();

        if (areas.isEmpty())
            return 0;

        // A change of size starts a new, cleared image, so earlier content is lost outside the
        // areas painted now. The minimum of 1 keeps the image valid for an empty window.
        if (canvas.getWidth() != bounds.getWidth() || canvas.getHeight() != bounds.getHeight())
            canvas = juce::Image (juce::Image::RGB, std::max (bounds.getWidth(), 1), std::max (bounds.getHeight(), 1), true);

        juce::LowLevelGraphicsSoftwareRenderer context (canvas, {}, areas);
        handlePaint (context);
        return pixelsIn (areas);
    }

    juce::RectangleList<int> pending;
    juce::Image canvas;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}

    void setBounds (const juce::Rectangle<int>& newBounds, bool) override
    {
        // Stored first, because handleMovedOrResized reads the bounds back through getBounds.
        bounds = newBounds;
        handleMovedOrResized();
    }

    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    void setMinimised (bool shouldBeMinimised) override { minimised = shouldBeMinimised; }
    bool isMinimised() const override { return minimised; }
    // Components ask their peer this when working out whether they are showing, so minimising
    // hides the whole tree.
    bool isShowing() const override { return ! minimised; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    // Clipped to the window in its own coordinates: in a 100 by 50 window, a 20 by 20 area at (90,
    // 40) is kept as 10 by 10, which counts as 100 pixels.
    void repaint (const juce::Rectangle<int>& area) override { pending.add (area.getIntersection (bounds.withZeroOrigin())); }
    void performAnyPendingRepaintsNow() override { paintPendingAreas(); }
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
    bool minimised = false;
};

OffscreenWindow::OffscreenWindow (juce::Component& content)
{
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    setSize (content.getWidth(), content.getHeight());
    setVisible (true);
    // Creates the peer through createNewPeer. The size and visibility are set beforehand so that
    // the peer takes them over.
    addToDesktop (0);
}

OffscreenWindow::~OffscreenWindow()
{
    // This deletes the peer, so the plain pointer is cleared right after. The content is only
    // detached, as the window does not own it.
    removeFromDesktop();
    peer = nullptr;
    removeAllChildren();
}

std::int64_t OffscreenWindow::paintPendingAreas()
{
    return peer != nullptr ? peer->paintPendingAreas() : 0;
}

const juce::RectangleList<int>& OffscreenWindow::pendingAreas() const noexcept
{
    // A static empty list gives the returned reference something lasting to refer to when there is
    // no peer.
    static const juce::RectangleList<int> none;
    return peer != nullptr ? peer->pending : none;
}

std::int64_t OffscreenWindow::pixelsIn (const juce::RectangleList<int>& areas) noexcept
{
    std::int64_t pixels = 0;

    for (const auto& area : areas)
        pixels += static_cast<std::int64_t> (area.getWidth()) * area.getHeight();

    return pixels;
}

void OffscreenWindow::setMinimised (bool shouldBeMinimised)
{
    if (peer != nullptr)
        peer->setMinimised (shouldBeMinimised);
}

const juce::Image& OffscreenWindow::image() const noexcept
{
    static const juce::Image none;
    return peer != nullptr ? peer->canvas : none;
}

void OffscreenWindow::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr)
        setSize (child->getWidth(), child->getHeight());
}

juce::ComponentPeer* OffscreenWindow::createNewPeer (int styleFlags, void*)
{
    // The component base class owns the returned peer; the member is only a borrowed pointer.
    peer = new Peer (*this, styleFlags);
    return peer;
}

} // namespace korvalin::test
