#include "processor/files/BridgeFile.h"
#include "support/DrumPatterns.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/OffscreenWindow.h"
#include "support/ProcessorFeeding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace korvalin
{
namespace
{

/** An editor in a window whose refreshes the test drives; after each one the window paints only the areas
    that were asked to be repainted, as a real window does once per display refresh. */
class KorvalinSyncEditorRepaint : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    KorvalinSyncEditorRepaint()
    {
        window.paintPendingAreas();
    }

    /** Takes the frame as the newest one, refreshes and paints what was asked for; returns the areas. */
    juce::RectangleList<int> refreshWith (const AnalysisFrame& frame)
    {
        processor->frameBuffer.write (frame);
        editor->refreshFromProcessor();
        const auto areas = window.pendingAreas();
        window.paintPendingAreas();
        return areas;
    }

    /** Frames the analysis made of a few seconds of drums over a bass line, with the host playing. */
    std::vector<AnalysisFrame> musicFrames (int seconds)
    {
        processor->prepareToPlay (44100.0, 512);
        auto frames = feedProcessor (*processor, signals::drumPattern (44100.0, 124.0, seconds * 44100,
                                                                       { true, true, true, true }));

        for (auto& frame : frames)
            frame.hostSynced = true;

        return frames;
    }

    /** Colours equal but for the rounding of a shape's coverage where a repainted area's edge cuts through it. */
    static bool same (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    }

    /** Pixels where the window's incrementally painted image differs from a full drawing of the editor. */
    int pixelsDifferingFromAFullPaint()
    {
        const auto full = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto& painted = window.image();
        int differing = 0;
        juce::Rectangle<int> where;

        for (int y = 0; y < full.getHeight(); ++y)
        {
            for (int x = 0; x < full.getWidth(); ++x)
            {
                if (! same (full.getPixelAt (x, y), painted.getPixelAt (x, y)))
                {
                    ++differing;
                    where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
            }
        }

        if (differing > 0)
            ADD_FAILURE() << differing << " pixels differ within " << where.toString();

        return differing;
    }

    test::OffscreenWindow window { *editor };
};

TEST_F (KorvalinSyncEditorRepaint, PaintingOnlyTheRepaintedAreasGivesTheFullDrawing)
{
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", "kvTestApplicationKey-0123456789abcdefghij",
                                  "00112233445566778899AABBCCDDEEFF", "ent-1", { 10, 11, 12, 13, 14, 15, 16, 17 }));
    setParameter (*processor, "optAutoStrobe", 1.0f);
    setParameter (*processor, "strobeThreshold", 0.3f);
    auto frames = musicFrames (4);
    ASSERT_GT (frames.size(), 100u);

    // Every kind of change on the way: sections with and without the STROBE marker, a boundary, a flash.
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = frames[i];
        frame.section = static_cast<SectionState> (static_cast<int> (i / 16) % 5);
        frame.sectionIntensity = static_cast<float> (i % 23) / 22.0f;
        frame.sectionBoundary = i % 16 == 0;
        frame.bpm = 120.0 + static_cast<double> (i / 40);
    }

    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        refreshWith (frames[i]);

        if (i % 25 == 24)
        {
            ASSERT_EQ (pixelsDifferingFromAFullPaint(), 0) << "after frame " << i;
        }
    }

    // A frame held still lets the transient flash and the smoothing die down to a still picture.
    for (int i = 0; i < 40; ++i)
        refreshWith (frames.back());

    EXPECT_EQ (pixelsDifferingFromAFullPaint(), 0);
}

TEST_F (KorvalinSyncEditorRepaint, EachChangeRepaintsOnlyWhereItIsDrawn)
{
    const auto still = initAnalysisFrame();
    refreshWith (still);
    refreshWith (still);
    EXPECT_TRUE (refreshWith (still).isEmpty()) << "nothing changed, nothing to paint";

    const auto tempoBox = juce::Rectangle<int> (536, 4, 140, 72);
    const auto sectionRow = juce::Rectangle<int> (16, 74, 532, 30);
    const auto analyzer = access.analyzer().getBounds();

    struct Case
    {
        const char* name;
        std::function<void (AnalysisFrame&)> change;
        juce::Rectangle<int> within;
    };

    const Case cases[] = {
        { "tempo",         [] (AnalysisFrame& f) { f.bpm = 128.0; },                        tempoBox },
        { "host playing",  [] (AnalysisFrame& f) { f.hostSynced = true; f.beatPhase = 0.3f; }, tempoBox },
        { "section",       [] (AnalysisFrame& f) { f.section = Building; },                 sectionRow },
        { "intensity",     [] (AnalysisFrame& f) { f.sectionIntensity = 0.6f; },            sectionRow },
        { "boundary",      [] (AnalysisFrame& f) { f.sectionBoundary = true; },             sectionRow },
        { "spectrum",      [] (AnalysisFrame& f) { f.spectrum[40] = 3.0f; },                analyzer },
        { "band level",    [] (AnalysisFrame& f) { f.bands[2].level = 0.7f; },              analyzer },
    };

    for (const auto& c : cases)
    {
        auto frame = still;
        c.change (frame);
        const auto areas = refreshWith (frame);
        EXPECT_FALSE (areas.isEmpty()) << c.name;
        EXPECT_TRUE (c.within.contains (areas.getBounds())) << c.name << ": " << areas.getBounds().toString();

        // Back to the still frame, until it has settled again.
        for (int i = 0; i < 1200 && ! refreshWith (still).isEmpty(); ++i) {}
        EXPECT_TRUE (refreshWith (still).isEmpty()) << c.name;
    }
}

TEST_F (KorvalinSyncEditorRepaint, MinimisedOrHiddenEditorDoesNothingUntilItShowsAgain)
{
    const auto frames = musicFrames (1);
    ASSERT_GT (frames.size(), 20u);

    struct Case
    {
        const char* name;
        std::function<void (bool)> hide;
    };

    const Case cases[] = {
        { "minimised", [this] (bool hidden) { window.setMinimised (hidden); } },
        { "hidden",    [this] (bool hidden) { editor->setVisible (! hidden); } },
    };

    for (const auto& c : cases)
    {
        refreshWith (frames[0]);
        c.hide (true);
        window.paintPendingAreas();
        const auto frameBefore = access.latestFrame();

        for (std::size_t i = 1; i < frames.size(); ++i)
        {
            const auto areas = refreshWith (frames[i]);
            ASSERT_TRUE (areas.isEmpty()) << c.name << " frame " << i << ": " << areas.getBounds().toString();
        }

        EXPECT_EQ (access.latestFrame().bpm, frameBefore.bpm) << c.name << ": no frame taken while hidden";
        EXPECT_EQ (access.latestFrame().beatPhase, frameBefore.beatPhase) << c.name;

        // Shown again, the first refresh brings the whole editor up to date.
        c.hide (false);
        window.paintPendingAreas();
        refreshWith (frames.back());
        EXPECT_EQ (pixelsDifferingFromAFullPaint(), 0) << c.name;
    }
}

} // namespace
} // namespace korvalin
