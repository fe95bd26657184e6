/*
 * Loads the built VST3 bundle through the plugin loader and checks what a host sees: its identity,
 * its parameters with their defaults, the channel layouts it accepts, and audio that passes
 * through unchanged. The fixture loads the plugin anew for each test. The audio tests add a
 * channel count and sample rate to that fixture and follow the host's order of setting the layout,
 * preparing, processing blocks and releasing.
 */
#include "support/PluginLoader.h"

#include <gtest/gtest.h>

#include <random>

namespace korvalin
{
namespace
{

const juce::File bundle { KORVALIN_VST3_BUNDLE };

// A fresh instance per test keeps state from leaking between tests. The fatal check in SetUp stops
// a test before it can use a null instance.
class PluginHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loaded = testing::loadVst3 (bundle);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    testing::LoadedPlugin loaded;
};

TEST_F (PluginHost, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ (loaded.description.name, "Korvalin Sync");
    EXPECT_EQ (loaded.description.manufacturerName, "Korvalin");
    EXPECT_EQ (loaded.description.version, "0.1.1");
    EXPECT_EQ (loaded.description.pluginFormatName, "VST3");
    EXPECT_EQ (loaded.description.category, "Fx|Analyzer");
    EXPECT_FALSE (loaded.description.isInstrument);
    EXPECT_EQ (loaded.instance->getName(), "Korvalin Sync");
    EXPECT_FALSE (loaded.instance->acceptsMidi());
    EXPECT_FALSE (loaded.instance->producesMidi());
}

struct ExpectedParameter
{
    juce::String name;
    float defaultNormalised;
};

// Builds the 54 parameters in the order the host must list them: 18 general ones, then three for
// each of 12 bands. Values are normalised to 0 to 1, as a host sees them.
std::vector<ExpectedParameter> expectedParameters()
{
    // The skew is an exponent on the position within the range. A band gain of 1 in 0 to 4 lies at
    // 0.25, and 0.25 to the power 0.5 gives 0.5.
    auto skewed = [] (float start, float end, float skew, float value)
    {
        return juce::NormalisableRange<float> (start, end, 0.001f, skew).convertTo0to1 (value);
    };

    // Defaults of unskewed ranges are written as distance from the start over the range's width:
    // 0.12 / 0.6 is 0.2, and (0.8 - 0.2) / 0.75 is 0.8.
    std::vector<ExpectedParameter> list {
        { "Sensitivity", skewed (0.1f, 8.0f, 0.4f, 1.0f) },
        { "Master Brightness", 1.0f },
        { "Zone Start", 0.0f },
        { "Zone Count (0=all)", 0.0f },
        { "Merge Policy", 0.0f },
        { "Brightness Floor", 0.12f / 0.6f },
        { "Punch", 0.5f },
        { "Reactivity", 0.5f },
        { "Dynamics", 0.7f },
        { "Effect", 0.0f },
        { "Color Rotate (Sections)", 0.0f },
        { "Drop Flash", 1.0f },
        { "Auto Strobe", 0.0f },
        { "Calm Roaming", 1.0f },
        { "Hue Breath", 1.0f },
        { "Auto Gate (repeat)", 0.0f },
        { "Tempo Tracking", 1.0f },
        { "Auto Strobe Threshold", (0.8f - 0.2f) / 0.75f },
    };

    // Band 1 Gain lands at index 18 and Band 12 Threshold at 53.
    for (int band = 1; band <= 12; ++band)
    {
        const auto prefix = "Band " + juce::String (band);
        list.push_back ({ prefix + " Gain", skewed (0.0f, 4.0f, 0.5f, 1.0f) });
        list.push_back ({ prefix + " Effect", 0.0f });
        list.push_back ({ prefix + " Threshold", 0.0f });
    }

    return list;
}

TEST_F (PluginHost, ListsTheFiftyFourParametersInOrderWithTheirDefaults)
{
    const auto& parameters = loaded.instance->getParameters();
    const auto expected = expectedParameters();

    // The VST3 wrapper adds a bypass parameter of its own after the processor's 54.
    ASSERT_EQ (parameters.size(), 55);
    ASSERT_EQ (expected.size(), 54u);

    // Compared by position, so a parameter inserted or moved fails here even if its name and
    // default are right. The current value is checked too, as a new instance must start at its
    // defaults.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* parameter = parameters[static_cast<int> (i)];
        EXPECT_EQ (parameter->getName (100), expected[i].name) << "parameter " << i;
        EXPECT_NEAR (parameter->getDefaultValue(), expected[i].defaultNormalised, 1.0e-5f) << expected[i].name;
        EXPECT_NEAR (parameter->getValue(), expected[i].defaultNormalised, 1.0e-5f) << expected[i].name;
    }

    EXPECT_TRUE (parameters[54]->getName (100).containsIgnoreCase ("bypass"));
}

TEST_F (PluginHost, RefusesLayoutsOtherThanMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    auto& plugin = *loaded.instance;

    struct Case { Set input; Set output; bool supported; };
    // Stereo to mono fails because the sides differ, and 5.1 fails although they match.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

struct PassThroughCase
{
    int channels;
    double sampleRate;
};

void PrintTo (const PassThroughCase& c, std::ostream* os)
{
    *os << c.channels << " channel(s) at " << c.sampleRate << " Hz";
}

// Takes the parameter through WithParamInterface because PluginHost is already a Test;
// TestWithParam would bring in a second Test base.
class PluginPassThrough : public PluginHost, public ::testing::WithParamInterface<PassThroughCase> {};

TEST_P (PluginPassThrough, AudioLeavesBitExact)
{
    const auto [channels, sampleRate] = GetParam();
    auto& plugin = *loaded.instance;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (plugin.setBusesLayout (layout));

    constexpr int maxBlock = 4096;
    plugin.prepareToPlay (sampleRate, maxBlock);

    // The fixed seed repeats the same samples from run to run, so a failure can be reproduced.
    std::mt19937 random (42);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::AudioBuffer<float> original (channels, maxBlock);
    juce::MidiBuffer midi;

    // The plugin is prepared once for the largest block and then gets smaller and uneven ones,
    // including 511 and 513 on either side of 512. No size may exceed maxBlock.
    for (int blockSize : { 1, 2, 3, 64, 100, 511, 512, 513, 1000, 2048, 4096 })
    {
        // The last argument keeps the memory allocated for maxBlock while the block size changes.
        buffer.setSize (channels, blockSize, false, false, true);
        original.setSize (channels, blockSize, false, false, true);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                original.setSample (ch, i, sample (random));

        // The plugin works in place on the copy, so the original stays as the reference.
        buffer.makeCopyOf (original, true);
        plugin.processBlock (buffer, midi);

        // Compares bits rather than values, since == would accept -0.0 in place of 0.0.
        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch),
                                    sizeof (float) * static_cast<size_t> (blockSize)), 0)
                << "channel " << ch << ", block of " << blockSize;
    }

    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, PluginPassThrough,
                          ::testing::Values (PassThroughCase { 1, 44100.0 }, PassThroughCase { 1, 48000.0 },
                                             PassThroughCase { 2, 44100.0 }, PassThroughCase { 2, 48000.0 }),
                          [] (const auto& testInfo)
                          {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, so the rate is cast to int to lose its decimal point,
                              // giving names such as Mono44100.
                              return std::string (testInfo.param.channels == 1 ? "Mono" : "Stereo")
                                   + std::to_string (static_cast<int> (testInfo.param.sampleRate));
                          });

} // namespace
} // namespace korvalin
