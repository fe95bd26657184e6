#include "ui/panels/PanelDialog.h"

#include "ui/look/BrandColours.h"
#include "ui/panels/DialogEscape.h"
#include "ui/panels/DialogFit.h"
#include "ui/panels/DialogStacking.h"
#include "ui/panels/DialogWheel.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    /** The panel itself when it fits the largest dialog content, otherwise a view that scrolls it. */
    std::unique_ptr<juce::Component> fitPanel (std::unique_ptr<juce::Component> panel, juce::Rectangle<int> largest)
    {
        const auto width = panel->getWidth();
        const auto height = panel->getHeight();

        if (width <= largest.getWidth() && height <= largest.getHeight())
            return panel;

        auto view = std::make_unique<juce::Viewport>();
        view->setScrollBarsShown (true, true);
        const auto bar = view->getScrollBarThickness();
        view->setViewedComponent (panel.release(), true);
        view->setSize (juce::jmin (width + (height > largest.getHeight() ? bar : 0), largest.getWidth()),
                       juce::jmin (height + (width > largest.getWidth() ? bar : 0), largest.getHeight()));
        return view;
    }
}

juce::DialogWindow* launchPanelDialog (const juce::String& title, std::unique_ptr<juce::Component> panel,
                                       OpenDialogs& openDialogs, juce::Component* openedFrom)
{
    leaveTheWheelToTheDialog (*panel);
    const auto usableArea = getUsableDisplayArea (openedFrom);
    auto content = fitPanel (std::move (panel), getLargestDialogContent (usableArea));
    const auto contentWidth = content->getWidth();
    const auto contentHeight = content->getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (BrandColours::windowBackground);
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* dialog = options.launchAsync();

    if (dialog != nullptr)
    {
        // The framework sizes the window for its own title bar before switching to the native one, which
        // would stretch the content by that bar's height: give the content back its size, centre it, and
        // keep the whole window, its title bar included, inside the usable area.
        dialog->setContentComponentSize (contentWidth, contentHeight);
        dialog->centreAroundComponent (nullptr, dialog->getWidth(), dialog->getHeight());
        dialog->setBounds (fitDialogContentBounds (dialog->getBounds(), getUsableDisplayArea (dialog)));
        keepInsideUsableAreaOnceFramed (*dialog);
        closeOnEscapeFromTextFields (*dialog);

        if (openedFrom != nullptr)
            keepAboveOpener (*dialog, *openedFrom);
    }

    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const auto& open) { return open == nullptr; }),
                       openDialogs.end());
    openDialogs.emplace_back (dialog);
    return dialog;
}

} // namespace korvalin
