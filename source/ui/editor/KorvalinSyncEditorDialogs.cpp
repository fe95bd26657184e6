#include "ui/editor/KorvalinSyncEditor.h"

#include "ui/editor/SupportPage.h"
#include "ui/panels/ChannelMatrixComponent.h"
#include "ui/panels/PanelDialog.h"
#include "ui/panels/TuneComponent.h"
#include "ui/setup/PairingComponent.h"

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
    // In the standalone program the editor fills the main window, which a click must not raise over its dialogs;
    // a host's window is left to the host.
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    launchPanelDialog (title, std::move (content), openDialogs, standalone ? this : nullptr);
}

void KorvalinSyncEditor::openSupportPage()
{
    const juce::URL page (supportPageUrl);

    if (page.isWellFormed())
        page.launchInDefaultBrowser();
}

} // namespace korvalin
