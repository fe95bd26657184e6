#include "PanelDialog.h"

#include "BrandColours.h"

#include <algorithm>

namespace korvalin
{

juce::DialogWindow* launchPanelDialog (const juce::String& title, std::unique_ptr<juce::Component> panel,
                                       OpenDialogs& openDialogs)
{
    const auto panelWidth = panel->getWidth();
    const auto panelHeight = panel->getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (BrandColours::windowBackground);
    options.content.setOwned (panel.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* dialog = options.launchAsync();

    // The framework sizes the window for its own title bar before switching to the native one, which
    // would stretch the panel by that bar's height: give the panel back the size it chose.
    if (dialog != nullptr)
        dialog->setContentComponentSize (panelWidth, panelHeight);

    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const auto& open) { return open == nullptr; }),
                       openDialogs.end());
    openDialogs.emplace_back (dialog);
    return dialog;
}

} // namespace korvalin
