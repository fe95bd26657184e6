#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "processor/files/BridgeFileReading.h"
#include "support/ScopedUserHome.h"

#include <benchmark/benchmark.h>

#include <string>

namespace korvalin
{
namespace
{

/** getChannelCount before any connection: the bridge file is opened, read, checked and parsed on every call
    (the editor asks a few times a second). The file is the one the setup panel writes, with n channel ids. */
void channelCountFromTheBridgeFile (benchmark::State& state)
{
    test::ScopedUserHome home;
    KorvalinSyncProcessor processor;
    juce::Array<int> ids;

    for (int i = 0; i < state.range (0); ++i)
        ids.add (i);

    if (! writeBridgeFile ("192.168.1.20", "Wr5LZ3-qJ0mxd3bWfHs9e-rJkQGn2vTnd8EoYx1a", "0A1B2C3D4E5F60718293A4B5C6D7E8F9",
                           "4f1e9a52-7b1c-4d8e-9a3f-0c2b6d5e8f71", ids))
    {
        state.SkipWithError ("the bridge file could not be written");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getChannelCount());

    if (processor.getChannelCount() != ids.size())
        state.SkipWithError ("wrong channel count");
}

BENCHMARK (channelCountFromTheBridgeFile)->Arg (3)->Arg (20)->Arg (70)->Unit (benchmark::kMicrosecond);

/** The same read of a file of the given size in bytes, filled with channel ids: what one read costs the editor
    at the reader's size limit and beyond. The counter tells whether the file was taken (channels read). */
void channelCountFromALargeBridgeFile (benchmark::State& state)
{
    test::ScopedUserHome home;
    KorvalinSyncProcessor processor;
    const auto size = static_cast<size_t> (state.range (0));
    std::string text ("{\"channelIds\":[1");

    while (text.size() + 4 <= size)
        text += ",1";

    text += "]}";
    text.resize (size, ' ');
    const auto file = KorvalinSyncProcessor::getBridgeFile();
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithData (text.data(), text.size()))
    {
        state.SkipWithError ("the bridge file could not be written");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getChannelCount());

    state.counters["channels"] = processor.getChannelCount();
}

BENCHMARK (channelCountFromALargeBridgeFile)
    ->Arg (2 << 10)->Arg (static_cast<int64_t> (BridgeFileLimits::maxBytes))->Arg (1 << 20)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace korvalin
