/*
 * Wraps one live panel and hands out references to its own controls, so what a test does to a
 * control happens to the panel itself. Flags and credential strings come back as copies, so read
 * them again after each step.
 */
#pragma once

#include "ui/setup/PairingComponent.h"

namespace korvalin
{

/** The bridge setup panel's controls and state, for tests that drive it through its real controls. */
struct PairingComponentTestAccess
{
    explicit PairingComponentTestAccess (PairingComponent& p) : panel (p) {}

    juce::Label& steps() { return panel.stepsLabel; }
    juce::Label& ipCaption() { return panel.ipCaption; }
    juce::Label& status() { return panel.statusLabel; }
    juce::Label& areaCaption() { return panel.areaCaption; }
    juce::Label& hint() { return panel.hintLabel; }
    juce::TextEditor& ip() { return panel.ipEditor; }
    juce::TextButton& discover() { return panel.discoverButton; }
    juce::TextButton& pair() { return panel.pairButton; }
    juce::TextButton& save() { return panel.saveButton; }
    juce::ComboBox& areaCombo() { return panel.areaCombo; }
    juce::TextEditor& configId() { return panel.configIdEditor; }
    juce::TextEditor& channelCount() { return panel.channelCountEditor; }
    juce::TextButton& manualToggle() { return panel.manualToggle; }

    bool isManual() const { return panel.manualMode; }
    // Loads an atomic, so a test may poll it while another thread changes it.
    bool isBusy() const { return panel.busy.load(); }
    juce::String username() const { return panel.username; }
    juce::String clientKey() const { return panel.clientKey; }

    // Assigns the two fields directly and calls nothing on the panel or its controls.
    void setCredentials (const juce::String& applicationKey, const juce::String& key)
    {
        // The application key is kept in username, so username() returns it afterwards.
        panel.username = applicationKey;
        panel.clientKey = key;
    }

    // Not owned: the panel must outlive this object.
    PairingComponent& panel;
};

} // namespace korvalin
