/*
 * Keeps a pill-shaped button in step with the checker's answer. The constructor takes that answer
 * once and then starts a timer whose callback runs refresh again, which compares it with the
 * version and page last shown. Painting draws the caption that refresh set.
 */
#include "ui/update/UpdateNotice.h"

#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

namespace korvalin
{

UpdateNotice::UpdateNotice (UpdateChecker& checkerToShow)
    : juce::Button ("Update"),
      checker (checkerToShow)
{
    // Needed because refresh returns early while there is no version: both texts then equal the
    // still empty members, and its own setVisible is not reached.
    setVisible (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    refresh();
    startTimer (pollIntervalMs);
}

UpdateNotice::~UpdateNotice()
{
    stopTimer();
}

void UpdateNotice::refresh()
{
    const auto version = checker.getLatestVersion();
    const auto page = version.isNotEmpty() ? checker.getPageToOpen() : juce::String();

    if (version == shownVersion && page == shownPage)
        return;

    shownVersion = version;
    shownPage = page;

    setButtonText (version.isNotEmpty() ? "Update " + version : juce::String());
    setTooltip (version.isNotEmpty() ? "Version " + version + " is available - opens " + page : juce::String());
    setVisible (version.isNotEmpty());
    repaint();
}

void UpdateNotice::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The half pixel inset keeps the one pixel outline inside the button: at height 20 its lines
    // are centred on 0.5 and 19.5.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    const auto cyan = juce::Colour (BrandColours::cyan);
    const float radius = bounds.getHeight() / 2.0f;

    g.setColour (cyan.withAlpha (down ? 0.35f : highlighted ? 0.25f : 0.15f));
    g.fillRoundedRectangle (bounds, radius);
    g.setColour (cyan);
    g.drawRoundedRectangle (bounds, radius, 1.0f);

    g.setFont (makeFont (12.0f, Bold));
    g.drawFittedText (getButtonText(), getLocalBounds().reduced (8, 0), juce::Justification::centred, 1, 0.8f);
}

void UpdateNotice::clicked()
{
    checker.openUpdatePage();
}

} // namespace korvalin
