#include "KorvalinSyncEditor.h"

#include "BrandColours.h"
#include "ChannelMatrixComponent.h"
#include "PairingComponent.h"
#include "SupportPage.h"
#include "TuneComponent.h"

#include <algorithm>

namespace korvalin
{

void KorvalinSyncEditor::openBridgeSetup()
{
    launchDialog (juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 Bridge Setup"), std::make_unique<PairingComponent> (processor));
}

void KorvalinSyncEditor::openChannelRouting()
{
    launchDialog (juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 Channel Routing"),
                  std::make_unique<ChannelMatrixComponent> (processor));
}

void KorvalinSyncEditor::openTuning()
{
    launchDialog (juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 Tune"), std::make_unique<TuneComponent> (processor));
}

void KorvalinSyncEditor::launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    const auto panelSize = content->getBounds().getBottomRight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (BrandColours::windowBackground);
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Modal but asynchronous: the dialog deletes itself (and its panel) when closed.
    auto* dialog = options.launchAsync();

    // The framework sizes the window for its own title bar before switching to the native one, which
    // would stretch the panel by that bar's height: give the panel back the size it chose.
    dialog->setContentComponentSize (panelSize.x, panelSize.y);
    dialog->centreAroundComponent (nullptr, dialog->getWidth(), dialog->getHeight());

    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const auto& open) { return open == nullptr; }),
                       openDialogs.end());
    openDialogs.emplace_back (dialog);
}

void KorvalinSyncEditor::openSupportPage()
{
    const juce::URL page (supportPageUrl);

    if (page.isWellFormed())
        page.launchInDefaultBrowser();
}

} // namespace korvalin
