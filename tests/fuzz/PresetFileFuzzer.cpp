// Feeds arbitrary bytes to the preset loader as the content of a preset file. Whatever the file holds,
// the load ends promptly; a load that was taken leaves only finite parameter values, which save and load
// again; a refused one changes nothing.
#include "FuzzUserHome.h"

#include "processor/KorvalinSyncProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

struct PresetTarget
{
    PresetTarget()
    {
        korvalin::fuzz::useTemporaryUserHome();
        file = korvalin::KorvalinSyncProcessor::getPresetsFolder().getChildFile ("Fuzz.xml");
        file.getParentDirectory().createDirectory();
    }

    juce::ScopedJuceInitialiser_GUI initialiser;
    korvalin::KorvalinSyncProcessor processor;
    juce::File file;
};

PresetTarget& getTarget()
{
    // Kept for the whole run: JUCE's message thread objects and the processor are created once.
    static auto* target = new PresetTarget();
    return *target;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;

    auto& target = getTarget();
    auto& processor = target.processor;
    check (target.file.replaceWithData (data, size));

    const auto before = processor.parameters.copyState().toXmlString();
    const bool taken = processor.loadPreset ("Fuzz");

    if (! taken)
        check (processor.parameters.copyState().toXmlString() == before);

    for (auto* parameter : processor.getParameters())
        check (std::isfinite (parameter->getValue()));

    check (processor.bandLayout.count >= 1 && processor.bandLayout.count <= korvalin::maxBands);
    check (processor.listPresets().contains ("Fuzz") == (size > 0));  // an empty write removes the file

    if (taken)
    {
        // Whatever was taken saves, and what was saved is taken again.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        check (saved.getSize() > 9);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        for (auto* parameter : processor.getParameters())
            check (std::isfinite (parameter->getValue()));
    }

    return 0;
}
