#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "support/ScopedUserHome.h"

#include <benchmark/benchmark.h>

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

} // namespace
} // namespace korvalin
