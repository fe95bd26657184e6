/*
 * Holds the hover texts for the Tune panel's controls: fixed ones as constants, per-band ones as
 * functions that put the band's name into the text. The constants become juce::String where they
 * are used, and that conversion from const char* expects plain ASCII, hence spellings such as +/-
 * and ->.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::TuneTooltips
{

inline constexpr const char* presetList = "Named presets store this whole page plus the channel routing.";
inline constexpr const char* save = "Save the current settings under a name.";
// Callers write TuneTooltips:: in front. After a using directive the bare name could clash with
// the C library's remove, as floor below could with its namesake.
inline constexpr const char* remove = "Delete the selected preset.";
inline constexpr const char* colours = "Pick the colour each frequency band sends to the lights.";
inline constexpr const char* bands = "Change how many bands there are and where they split (crossover frequencies).";

// Adjacent literals are joined with nothing between them, so each piece but the last ends in its
// own space.
inline constexpr const char* floor = "Minimum brightness a light keeps while its band is quiet. Raise it so the room "
                                     "never goes fully dark; lower it for maximum contrast between hits.";
inline constexpr const char* punch = "How far a single hit spikes above the steady level. Higher = snappier, more "
                                     "percussive stabs; lower = smooth and even.";
inline constexpr const char* reactivity = "How eagerly the energy engine changes section (calm / building / sustained). "
                                          "Higher lowers the bar for loud states, so Drop Flash and Auto Strobe trigger "
                                          "sooner and more often.";
inline constexpr const char* dynamics = "How strongly the track's loudness swing shapes brightness. 0 = flat and "
                                        "constant; 1 = quiet parts dim right down and loud parts blaze.";

inline constexpr const char* colorRotate = "Shifts which colour each band gets at structural boundaries (verse -> "
                                           "chorus), so a long set doesn't stay visually static. Off by default "
                                           "because it breaks the band-to-colour match the analyser graph teaches.";
inline constexpr const char* dropFlash = "One beat of white when the drop lands - the moment the track jumps into a "
                                         "sustained loud section - then a quick decay back to normal.";
// Quotes the slider label Strobe at, which TuneComponent sets; renaming it there means changing
// this text too.
inline constexpr const char* autoStrobe = "Hard white strobe on every light, locked to the beat, through build-ups and "
                                          "the loudest sustained sections. Each downbeat hits the whole rig; between "
                                          "them a bright spot travels round it. The main window shows a STROBE badge "
                                          "while it is engaged - use 'Strobe at' below to set how easily it fires.";
inline constexpr const char* roamCalm = "In calm and breakdown sections, one highlight slowly wanders across the rig "
                                        "(about 10 s per light) so quiet passages still move.";
inline constexpr const char* strobeAt = "How much build tension Auto Strobe needs before it engages. Lower = fires "
                                        "more often and earlier in a build-up; higher = saves it for the biggest "
                                        "moments only. Watch the tension bar and the STROBE badge in the main window "
                                        "to set this by eye.";
inline constexpr const char* hueBreath = "Drifts each colour's hue by about +/-5 degrees every bar, so held colours "
                                         "breathe instead of sitting perfectly still.";

// For a band named Bass this gives "Gain for the Bass band - how hard this frequency range drives
// its lights." Each call builds a new string.
inline juce::String bandGain (const juce::String& bandName)
{
    return "Gain for the " + bandName + " band - how hard this frequency range drives its lights.";
}

// The five effect names have to match the entries TuneComponent puts in each band's selector. The
// text is built once per row, when the panel is made, so it keeps the band name of that moment.
inline juce::String bandEffect (const juce::String& bandName)
{
    return "Effect for the " + bandName + " band. Global follows the main Effect selector; Direct tracks level, "
           "Pulse flashes on the beat, Strobe on 1/4-beats, Wave sweeps across lights.";
}

} // namespace korvalin::TuneTooltips
