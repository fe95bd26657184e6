/*
 * Checks the answers the processor gives a host before any audio runs: which bus layouts it takes,
 * and what it says about its name, MIDI, tail, programs, editor and parameters. Both tests build a
 * new processor and ask without calling prepareToPlay, so the answers must hold straight after
 * construction. The accepted layouts have the same channel set on both sides, and that set is mono
 * or stereo.
 */
#include "processor/KorvalinSyncProcessor.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using Set = juce::AudioChannelSet;

TEST (ProcessorShell, BusLayouts)
{
    KorvalinSyncProcessor processor;

    struct Case { Set input; Set output; bool supported; };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    // A missing input bus is not the same as the disabled one in the table, where the bus is
    // listed with an empty channel set.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorShell, IdentityAndFixedAnswers)
{
    KorvalinSyncProcessor processor;
    EXPECT_EQ (processor.getName(), "Korvalin Sync");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.parameters.state.getType().toString(), "PARAMS");
    // The state test expects the same number of PARAM children in the saved XML, so adding a
    // parameter changes both.
    EXPECT_EQ (processor.getParameters().size(), 54);
}

} // namespace
} // namespace korvalin
