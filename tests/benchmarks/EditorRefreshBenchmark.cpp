#include "support/DrumPatterns.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/OffscreenWindow.h"
#include "support/ProcessorFeeding.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace korvalin
{
namespace
{

// Frames the analysis made of six seconds of a full drum pattern over a bass line, with the host playing so
// the beat dot pulses. Without transients the spectrum view's flash, which covers all of it, stays off.
std::vector<AnalysisFrame> musicFrames (KorvalinSyncProcessor& processor, bool withTransients)
{
    constexpr double sampleRate = 44100.0;
    processor.prepareToPlay (sampleRate, 512);
    auto frames = feedProcessor (processor, signals::drumPattern (sampleRate, 124.0, 6 * 44100,
                                                                  { true, true, true, true }));

    for (auto& frame : frames)
    {
        frame.hostSynced = true;
        frame.transient = frame.transient && withTransients;
    }

    return frames;
}

// One refresh of an editor in a window at its default size, as a display refresh runs it: the newest frame
// is taken and everything it changed is painted. Counters: the pixels painted per refresh and their share of
// the window.
void editorRefresh (benchmark::State& state, bool minimised, bool withTransients)
{
    test::EditorUnderTest rig;
    const auto frames = musicFrames (*rig.processor, withTransients);
    test::OffscreenWindow window (*rig.editor);
    window.paintPendingAreas();
    window.setMinimised (minimised);

    std::size_t next = 0;
    std::int64_t pixels = 0;

    for (auto _ : state)
    {
        rig.processor->frameBuffer.write (frames[next]);
        next = (next + 1) % frames.size();
        rig.editor->refreshFromProcessor();
        pixels += window.paintPendingAreas();
    }

    const auto windowPixels = static_cast<double> (rig.editor->getWidth() * rig.editor->getHeight());
    state.counters["pixels"] = benchmark::Counter (static_cast<double> (pixels), benchmark::Counter::kAvgIterations);
    state.counters["share"] = benchmark::Counter (static_cast<double> (pixels) / windowPixels,
                                                  benchmark::Counter::kAvgIterations);
}

void BM_EditorRefreshShowing (benchmark::State& state) { editorRefresh (state, false, true); }
void BM_EditorRefreshShowingWithoutFlash (benchmark::State& state) { editorRefresh (state, false, false); }
void BM_EditorRefreshMinimised (benchmark::State& state) { editorRefresh (state, true, true); }

BENCHMARK (BM_EditorRefreshShowing)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorRefreshShowingWithoutFlash)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorRefreshMinimised)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace korvalin
