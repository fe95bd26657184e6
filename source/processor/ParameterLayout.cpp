/*
 * Builds the list of parameters with their ranges, slider curves and defaults. The global settings
 * are added first, then three settings for each band, all through four helpers that wrap the JUCE
 * parameter classes. Each helper appends to the layout it is given, so the order of the calls is
 * the order of the list.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"

namespace korvalin
{

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Values snap to steps of 0.001. A skew below 1 gives the low end more slider travel, since
    // the position is ((value - start) / (end - start)) ^ skew: Sensitivity's default of 1 in
    // 0.1..8 with skew 0.4 sits at about 42% of the travel.
    void addFloat (Layout& layout, const juce::String& id, const juce::String& name,
                   float start, float end, float skew, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                 juce::NormalisableRange<float> (start, end, 0.001f, skew),
                                                                 defaultValue));
    }

    void addInt (Layout& layout, const juce::String& id, const juce::String& name, int minimum, int maximum, int defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue));
    }

    // The value is an index into the choices and the default is index 0, so the first entry must
    // be the wanted default, and reordering entries changes what a stored index selects.
    void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, 0));
    }

    void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout KorvalinSyncProcessor::createParameterLayout()
{
    namespace id = ParameterIds;
    Layout layout;

    addFloat  (layout, id::sensitivity, "Sensitivity", 0.1f, 8.0f, 0.4f, 1.0f);
    addFloat  (layout, id::masterBrightness, "Master Brightness", 0.0f, 1.0f, 1.0f, 1.0f);
    // The two zone ranges are independent: a start of 63 together with a count of 64 is accepted,
    // so the layout does not bound their sum.
    addInt    (layout, id::zoneStart, "Zone Start", 0, 63, 0);
    addInt    (layout, id::zoneCount, "Zone Count (0=all)", 0, 64, 0);
    addChoice (layout, id::mergePolicy, "Merge Policy", { "Max", "Additive", "Priority" });
    addFloat  (layout, id::brightnessFloor, "Brightness Floor", 0.0f, 0.6f, 1.0f, 0.12f);
    addFloat  (layout, id::punch, "Punch", 0.0f, 1.0f, 1.0f, 0.5f);
    addFloat  (layout, id::aggressiveness, "Reactivity", 0.0f, 1.0f, 1.0f, 0.5f);
    addFloat  (layout, id::dynamics, "Dynamics", 0.0f, 1.0f, 1.0f, 0.7f);
    addChoice (layout, id::effectMode, "Effect", { "Direct", "Pulse", "Strobe", "Wave" });
    addBool   (layout, id::optColorRotate, "Color Rotate (Sections)", false);
    addBool   (layout, id::optDropFlash, "Drop Flash", true);
    addBool   (layout, id::optAutoStrobe, "Auto Strobe", false);
    addBool   (layout, id::optRoamCalm, "Calm Roaming", true);
    addBool   (layout, id::optHueBreath, "Hue Breath", true);
    addBool   (layout, id::optAutoGate, "Auto Gate (repeat)", false);
    addBool   (layout, id::optTempoTrack, "Tempo Tracking", true);
    addFloat  (layout, id::strobeThreshold, "Auto Strobe Threshold", 0.2f, 0.95f, 1.0f, 0.8f);

    for (int band = 0; band < maxBands; ++band)
    {
        // Names count from 1 while the ID functions take the zero-based band.
        const auto prefix = "Band " + juce::String (band + 1);
        addFloat  (layout, id::bandGain (band), prefix + " Gain", 0.0f, 4.0f, 0.5f, 1.0f);
        // Global takes index 0, so the other effects sit one higher than in the global Effect
        // parameter: Pulse is 1 there and 2 here.
        addChoice (layout, id::bandEffect (band), prefix + " Effect", { "Global", "Direct", "Pulse", "Strobe", "Wave" });
        addFloat  (layout, id::bandThresh (band), prefix + " Threshold", 0.0f, 0.95f, 1.0f, 0.0f);
    }

    return layout;
}

} // namespace korvalin
