#pragma once

#include "engine/bridge/EntertainmentArea.h"
#include "engine/bridge/PairResult.h"
#include "engine/discovery/BridgeInfo.h"
#include "ui/look/GradientTitle.h"
#include "ui/setup/HintedTextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace korvalin
{

class KorvalinSyncProcessor;

/** The bridge setup dialog's content: discover the bridge, pair while its link button is pressed, pick an
    entertainment area (or type one in), then save the bridge file and connect. Network steps run on
    short-lived workers; their results come back to the message thread and are dropped once the panel has
    gone. Every operation runs on the message thread. */
class PairingComponent : public juce::Component,
                         private juce::FocusChangeListener
{
public:
    explicit PairingComponent (KorvalinSyncProcessor& processorToConnect);
    ~PairingComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void startDiscover();
    void onDiscovered (const std::vector<BridgeInfo>& bridges);
    void startPair();
    void onPairProgress (int secondsLeft);
    void onPairResult (const PairResult& result);
    void startFetchAreas();
    void onAreasLoaded (const std::vector<EntertainmentArea>& list);
    void saveAndConnect();
    void setManualMode (bool manual);
    void setBusy (bool isBusy);
    void setHint (const juce::String& text, bool warning);

private:
    friend struct PairingComponentTestAccess;

    void readBridgeFile();

    /** The control of the first step still to do: the address while it is empty, then Pair until there are
        credentials, then the area (the id field in manual mode). */
    juce::Component& getFirstOpenStep();
    void globalFocusChanged (juce::Component* focused) override;

    KorvalinSyncProcessor& processor;

    juce::Label stepsLabel, ipCaption, statusLabel, areaCaption, hintLabel;
    HintedTextField ipEditor;
    juce::TextButton discoverButton, pairButton, saveButton;
    juce::ComboBox areaCombo;
    HintedTextField configIdEditor, channelCountEditor;
    juce::TextButton manualToggle;

    bool manualMode = false;
    juce::String username, clientKey;
    std::vector<EntertainmentArea> areas;
    std::atomic<bool> busy { false };

    // Cleared by the destructor; the pairing worker tests it before each attempt instead of the panel.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    const GradientTitle gradientTitle { "Bridge Setup", 20.0f, 18.0f, 32.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PairingComponent)
};

} // namespace korvalin
