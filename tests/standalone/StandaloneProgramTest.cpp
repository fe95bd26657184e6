#include "support/CloseBound.h"
#include "support/CommandRunner.h"
#include "support/FakeBridgeFixture.h"
#include "support/FakeHttpsServer.h"
#include "support/HostileFiles.h"
#include "support/NamedPipe.h"
#include "support/PacketRecorder.h"
#include "support/PulseServerFixture.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserHome.h"
#include "support/ScriptedHttpServer.h"
#include "support/StalledStreamLookup.h"
#include "support/StalledUpdateService.h"
#include "support/WaitFor.h"
#include "support/WindowCloseRequest.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace korvalin
{
namespace
{

using test::runCommand;

/** The standalone program's window on the private display, found and clicked with xdotool. Without a
    window manager the window has no decorations of its own: the editor fills its bottom part, inside
    the framework's window border. */
struct ProgramWindow
{
    juce::String id;
    int width = 0;
    int height = 0;

    static constexpr int editorWidth = 680;
    static constexpr int editorHeight = 560;

    static ProgramWindow find()
    {
        ProgramWindow best;
        const auto ids = juce::StringArray::fromLines (runCommand ({ "xdotool", "search", "--name", "^Korvalin Sync$" }));
        for (const auto& candidate : ids)
        {
            if (candidate.trim().isEmpty())
                continue;
            const auto size = readSize (candidate.trim());
            if (size.x >= editorWidth && size.y >= editorHeight && size.x * size.y > best.width * best.height)
                best = { candidate.trim(), size.x, size.y };
        }
        return best;
    }

    /** The window's current width and height. */
    static juce::Point<int> readSize (const juce::String& windowId)
    {
        const auto geometry = runCommand ({ "xdotool", "getwindowgeometry", windowId });
        const auto size = geometry.fromFirstOccurrenceOf ("Geometry:", false, false).trim();
        return { size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                 size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
    }

    bool isValid() const { return id.isNotEmpty(); }

    /** Where the editor's top left corner lies inside the window now. The window grows when the framework
        adds its bar about the muted input, once the audio device has opened, so the size is read each time. */
    juce::Point<int> getEditorOrigin() const
    {
        const auto size = readSize (id);
        const auto border = (size.x - editorWidth) / 2;
        return { border, size.y - border - editorHeight };
    }

    /** Moves the pointer to a point given in the editor's own coordinates. */
    bool moveInEditor (int x, int y) const
    {
        const auto point = getEditorOrigin().translated (x, y);
        return runCommand ({ "xdotool", "mousemove", "--window", id, juce::String (point.x), juce::String (point.y) })
                   .isEmpty();
    }

    /** Clicks at a point given in the editor's own coordinates. */
    bool clickInEditor (int x, int y) const
    {
        // The pointer is placed again when the window changed its size while it moved.
        auto origin = getEditorOrigin();
        auto moved = moveInEditor (x, y);
        juce::Thread::sleep (100);
        for (auto now = getEditorOrigin(); now != origin; now = getEditorOrigin())
        {
            origin = now;
            moved = moveInEditor (x, y);
            juce::Thread::sleep (100);
        }
        return runCommand ({ "xdotool", "click", "1" }).isEmpty() && moved;
    }

    /** Counts the pixels that `matches` accepts in an area given in the editor's own coordinates, as the
        window shows them now; -1 when the window could not be read. */
    template <typename Match>
    int countPixelsInEditor (juce::Rectangle<int> area, Match matches) const
    {
        const auto origin = getEditorOrigin();
        const auto file = juce::File::createTempFile ("window.png");
        const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (origin.x + area.getX()) + "+" + juce::String (origin.y + area.getY());

        juce::ChildProcess grab;
        juce::Image image;
        if (grab.start (juce::StringArray { "import", "-window", id, "-crop", crop, "+repage", "png:" + file.getFullPathName() }, 0)
            && grab.waitForProcessToFinish (10000) && grab.getExitCode() == 0)
            image = juce::ImageFileFormat::loadFrom (file);
        file.deleteFile();

        if (! image.isValid())
            return -1;

        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;
        return count;
    }
};

// Areas of the editor at its initial size: the buttons' captions and the right part of the status line,
// which the short idle line leaves empty and the longer hints fill.
const juce::Rectangle<int> connectCaptionArea { 24, 508, 72, 24 }, sysAudioCaptionArea { 306, 508, 74, 24 },
                           statusLineTailArea { 470, 504, 150, 32 };

bool isCyanText (juce::Colour c) { return c.getBlue() > 150 && c.getGreen() > 120 && c.getRed() < c.getBlue() / 2; }
bool isGreenText (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < c.getGreen() / 3 && c.getBlue() < c.getGreen() * 3 / 4; }
bool isLitText (juce::Colour c) { return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) > 110; }

/** True when the window shows at least a few pixels of the kind `matches` accepts in `area`. */
template <typename Match>
bool shows (const ProgramWindow& window, juce::Rectangle<int> area, Match matches)
{
    return window.countPixelsInEditor (area, matches) >= 8;
}

// Centres of the buttons and of the update notice at the editor's initial size.
constexpr int connectX = 60, setupX = 133, sysAudioX = 343, buttonRowY = 520;
constexpr int updateNoticeX = 680 - 150 - 110 + 52, updateNoticeY = 33;

/** Stands in for the web browser, which the program starts through xdg-open from its PATH: it records
    each address it is given. */
struct BrowserStandIn
{
    BrowserStandIn()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);

        const juce::String path (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "/usr/bin:/bin");
        searchPath = std::make_unique<test::ScopedEnvironmentVariable> ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8());
    }

    ~BrowserStandIn() { folder.deleteRecursively(); }

    bool wasCalled() const { return opened.existsAsFile(); }
    juce::String getAddresses() const { return opened.loadFileAsString().trim(); }

    const juce::File folder { juce::File::createTempFile ("browser") };
    const juce::File opened { folder.getChildFile ("opened.txt") };
    std::unique_ptr<test::ScopedEnvironmentVariable> searchPath;
};

/** Clicks where the update notice shows until the browser stand-in is called (true), for at most 20 s. */
bool clickUpdateNoticeUntilOpened (const ProgramWindow& window, const BrowserStandIn& browser)
{
    return test::waitFor ([&]
    {
        window.clickInEditor (updateNoticeX, updateNoticeY);
        return test::waitFor ([&browser] { return browser.wasCalled(); }, 1000);
    }, 20000);
}

class StandaloneProgram : public test::FakeBridgeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (KORVALIN_STANDALONE_PROGRAM).existsAsFile());
        for (const auto* tool : { "xdotool", "import" })
            ASSERT_TRUE (test::isProgramInstalled (tool));

        test::FakeBridgeFixture::SetUp();
        if (HasFatalFailure())
            return;

        ASSERT_TRUE (bridge.startDtls (2100));
        recorder = std::make_unique<test::PacketRecorder> (bridge.getStream());

        settings = bridge.makeStreamSettings();
        ASSERT_TRUE (bridge.writeBridgeFile());
    }

    void TearDown() override
    {
        if (program.isRunning())
            program.kill();
        recorder.reset();
        test::FakeBridgeFixture::TearDown();
    }

    /** Starts the program (it inherits this process's home, display, sound server and trust anchor),
        through the given launcher command when there is one. */
    void startProgram (juce::StringArray launcher = {})
    {
        launcher.add (KORVALIN_STANDALONE_PROGRAM);
        ASSERT_TRUE (program.start (launcher, 0));
        ASSERT_TRUE (test::waitFor ([this] { window = ProgramWindow::find(); return window.isValid(); }, 20000))
            << "no \"Korvalin Sync\" window appeared";
        // A click counts only once the editor is laid out and shown; its painted Connect caption tells.
        ASSERT_TRUE (test::waitFor ([this] { return shows (window, connectCaptionArea, isCyanText); }, 20000))
            << "the editor never painted its Connect button";
    }

    test::ScopedUserHome home;
    BridgeSettings settings;
    juce::ChildProcess program;
    ProgramWindow window;
    std::unique_ptr<test::PacketRecorder> recorder;
};

TEST_F (StandaloneProgram, ConnectStreamsToTheBridgeOfTheSavedFile)
{
    startProgram();
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    EXPECT_TRUE (bridge.getStream().getPackets().empty()) << "nothing connects at start";

    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    ASSERT_TRUE (bridge.getStream().waitForPackets (10, 10000)) << "no stream after Connect";
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "start");

    const auto received = recorder->collectFor (std::chrono::milliseconds (2000));
    const auto rate = static_cast<double> (received.size()) / 2.0;
    RecordProperty ("packets_per_second", std::to_string (rate));
    EXPECT_LT (rate, 55.0);

    // The pace is the bus's own, a packet every 20 ms. A busy machine can hold up a tick, which is not made
    // up, so the count over the span says only that no more were sent; the typical gap shows the pace.
    const auto gapMs = test::PacketRecorder::medianIntervalMs (received);
    RecordProperty ("median_gap_ms", std::to_string (gapMs));
    EXPECT_NEAR (gapMs, 20.0, 2.0);
    for (const auto& p : received)
    {
        ASSERT_TRUE (p.packet.valid) << p.packet.error;
        EXPECT_EQ (p.packet.entertainmentConfigId, settings.entertainmentConfigId);
        ASSERT_EQ (static_cast<int> (p.packet.lights.size()), settings.channelCount);
        EXPECT_EQ (p.byteSize, static_cast<size_t> (52 + 7 * settings.channelCount));
        for (int c = 0; c < settings.channelCount; ++c)
            EXPECT_EQ (p.packet.lights[static_cast<size_t> (c)].channelId, settings.channelIds[c]);
    }

    // The same button now disconnects: the bridge is told to stop and the packets end.
    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    EXPECT_TRUE (test::waitFor ([this] { return bridge.getLastStreamAction (settings.entertainmentConfigId) == "stop"; },
                                5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_TRUE (recorder->collectFor (std::chrono::milliseconds (500)).empty());
}

TEST_F (StandaloneProgram, StartsWithADamagedBridgeFileRefusesItAndConnectsOnceItIsGood)
{
    const auto bridgeFile = home.getProductFolder().getChildFile ("bridge.json");
    const auto good = bridgeFile.loadFileAsString();
    const auto hostileFiles = test::hostileBridgeFiles();

    // The channel count is read from the file at start and on every refresh; Connect reads it whole.
    ASSERT_TRUE (bridgeFile.replaceWithData (hostileFiles.front().bytes.getData(), hostileFiles.front().bytes.getSize()));
    startProgram();
    ASSERT_TRUE (program.isRunning());

    // A refused Connect shows a hint on the status line for a few seconds. The file is swapped only once the
    // previous hint has gone, and a click counts as handled once its own hint shows, so each click reads the
    // file written for it.
    const auto hintPixels = [this] { return window.countPixelsInEditor (statusLineTailArea, isLitText); };
    for (const auto& hostile : hostileFiles)
    {
        SCOPED_TRACE (hostile.fault);
        ASSERT_TRUE (test::waitFor ([&] { const auto n = hintPixels(); return n >= 0 && n < 8; }, 20000))
            << "the status line still shows a hint";
        ASSERT_TRUE (bridgeFile.replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));
        ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
        ASSERT_TRUE (test::waitFor ([&] { return hintPixels() >= 8; }, 10000)) << "Connect showed no hint";
        ASSERT_TRUE (program.isRunning());
    }

    EXPECT_TRUE (bridge.getStream().getPackets().empty());
    EXPECT_TRUE (bridge.getRequests().empty()) << "a damaged file starts nothing";

    // Every earlier click was handled and refused: the good file's Connect is the one that streams.
    ASSERT_TRUE (bridgeFile.replaceWithText (good));
    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    EXPECT_TRUE (bridge.getStream().waitForPackets (10, 10000)) << "no stream after Connect";
    EXPECT_TRUE (program.isRunning());
}

TEST_F (StandaloneProgram, StartsWithAPipeAsTheBridgeFileAndStaysResponsive)
{
    // The editor reads the channel count from the file on every few refreshes; a pipe must not hold it.
    const auto bridgeFile = home.getProductFolder().getChildFile ("bridge.json");
    const auto good = bridgeFile.loadFileAsString();
    ASSERT_TRUE (bridgeFile.deleteFile());
    const test::NamedPipe pipe (bridgeFile);
    ASSERT_TRUE (pipe.isValid());

    ASSERT_NO_FATAL_FAILURE (startProgram());
    ASSERT_TRUE (program.isRunning());

    // Connect finds no usable file and says so on the status line.
    const auto hintPixels = [this] { return window.countPixelsInEditor (statusLineTailArea, isLitText); };
    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    ASSERT_TRUE (test::waitFor ([&] { return hintPixels() >= 8; }, 10000)) << "Connect showed no hint";
    EXPECT_TRUE (program.isRunning());
    EXPECT_TRUE (bridge.getRequests().empty());

    // Once the hint has gone, a real file in the pipe's place connects.
    ASSERT_TRUE (test::waitFor ([&] { const auto n = hintPixels(); return n >= 0 && n < 8; }, 20000));
    ASSERT_TRUE (bridgeFile.deleteFile());
    ASSERT_TRUE (bridgeFile.replaceWithText (good));
    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    EXPECT_TRUE (bridge.getStream().waitForPackets (10, 10000)) << "no stream after Connect";
}

TEST_F (StandaloneProgram, SysAudioMakesTheLightsFollowWhatTheComputerPlays)
{
    ASSERT_TRUE (test::PulseServer::isInstalled());

    // The program's own audio device and its capture both reach this private sound server.
    test::PulseServer sound;
    ASSERT_TRUE (sound.start ({ test::NullSink { "speakers" } }));

    startProgram();
    ASSERT_TRUE (window.clickInEditor (connectX, buttonRowY));
    ASSERT_TRUE (bridge.getStream().waitForPackets (10, 10000));
    ASSERT_TRUE (window.clickInEditor (sysAudioX, buttonRowY));
    ASSERT_TRUE (window.moveInEditor (connectX, 10));   // no tooltip over the caption
    ASSERT_TRUE (test::waitFor ([this] { return shows (window, sysAudioCaptionArea, isGreenText); }, 15000))
        << "Sys Audio never showed its capture running";

    // The mean brightness of the last second's packets.
    const auto second = [this] { return test::PacketRecorder::meanBrightness (recorder->newest (50)); };

    // Nothing plays yet: the lights are dim.
    test::waitFor ([&] { return second() < 1000.0; }, 15000);
    const auto before = second();

    // A tone on the speakers lights them up once the capture and the analysis have caught it ...
    auto player = sound.playTone ("speakers", 110.0, 0.7f);
    ASSERT_NE (player, nullptr);
    test::waitFor ([&] { return second() > 5000.0; }, 15000);
    const auto playing = second();
    player.reset();

    // ... and they settle dark again after it stops.
    test::waitFor ([&] { return second() < 1000.0; }, 15000);
    const auto after = second();

    RecordProperty ("mean_brightness_before", std::to_string (before));
    RecordProperty ("mean_brightness_playing", std::to_string (playing));
    RecordProperty ("mean_brightness_after", std::to_string (after));
    EXPECT_LT (before, 1000.0);
    EXPECT_GT (playing, 5000.0);
    EXPECT_LT (after, 1000.0);

    // Switched off, the program analyses its own (muted) input again: a tone on the speakers shows nothing.
    ASSERT_TRUE (window.clickInEditor (sysAudioX, buttonRowY));
    ASSERT_TRUE (window.moveInEditor (connectX, 10));
    ASSERT_TRUE (test::waitFor ([this] { const auto n = window.countPixelsInEditor (sysAudioCaptionArea, isGreenText);
                                         return n >= 0 && n < 8; }, 15000))
        << "Sys Audio stayed on";
    player = sound.playTone ("speakers", 110.0, 0.7f);
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_LT (test::PacketRecorder::meanBrightness (recorder->collectFor (std::chrono::milliseconds (1000))), 1000.0);
}

TEST_F (StandaloneProgram, UpdateNoticeAppearsAfterTheServiceNamesANewerVersionAndOpensItsPage)
{
    // The update service answers only when the test lets it.
    std::atomic<bool> released { false };
    test::ScriptedHttpServer service ([&released] (const test::HttpExchange&) -> std::optional<std::string>
    {
        test::waitFor ([&released] { return released.load(); }, 30000);
        return test::ScriptedHttpServer::makeResponse (200, R"({"version":"0.2.0","url":"https://korvalin.example/sync/0.2.0"})");
    });
    ASSERT_TRUE (service.start());

    BrowserStandIn browser;
    const test::ScopedEnvironmentVariable serviceAddress ("KORVALIN_UPDATE_SERVICE_URL", service.getBaseUrl().toRawUTF8());

    startProgram();
    ASSERT_TRUE (test::waitFor ([&service] { return service.getRequestCount() == 1; }, 10000)) << "the window did not ask the service";
    EXPECT_EQ (service.getExchanges().front().path, "/version");

    // Nothing newer is known yet: where the notice goes, a click opens nothing.
    ASSERT_TRUE (window.clickInEditor (updateNoticeX, updateNoticeY));
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    EXPECT_FALSE (browser.wasCalled());

    released = true;

    // The notice shows within a poll of the reply.
    ASSERT_TRUE (clickUpdateNoticeUntilOpened (window, browser)) << "no update notice to click";
    EXPECT_EQ (browser.getAddresses(), "https://korvalin.example/sync/0.2.0");
    EXPECT_EQ (service.getRequestCount(), 1);
}

/** What the program waits for on the network when the user closes it. */
enum class PendingRequest
{
    updateNameLookup,   // the update service's name, at a name server that never answers
    updateReplyBody,    // the update service's reply, whose body comes at 150 bytes a second
    pairing,            // the bridge setup's pairing request, at a bridge that took it and never answers
    streamNameLookup    // the light stream's lookup of its bridge's host name, at a name server gone silent
};

const char* nameOf (PendingRequest request)
{
    switch (request)
    {
        case PendingRequest::updateNameLookup: return "UpdateNameLookup";
        case PendingRequest::updateReplyBody:  return "UpdateReplyBody";
        case PendingRequest::pairing:          return "Pairing";
        case PendingRequest::streamNameLookup: return "StreamNameLookup";
    }

    return "?";
}

std::ostream& operator<< (std::ostream& out, PendingRequest request) { return out << nameOf (request); }

class ClosingTheProgram : public StandaloneProgram,
                          public ::testing::WithParamInterface<PendingRequest>
{
protected:
    /** Opens the bridge setup from the editor's Setup button and clicks its Pair button until the bridge has
        taken a pairing request (true), for at most 20 s. */
    bool pairUntilTheBridgeIsAsked (int connectionsBefore)
    {
        if (! window.clickInEditor (setupX, buttonRowY))
            return false;

        return test::waitFor ([&]
        {
            // The Pair button of the dialog, which has no title bar of its own without a window manager.
            const auto dialog = runCommand ({ "xdotool", "search", "--name", "Bridge Setup$" }).trim().upToFirstOccurrenceOf ("\n", false, false);

            if (dialog.isNotEmpty())
            {
                runCommand ({ "xdotool", "mousemove", "--window", dialog, "73", "165" });
                juce::Thread::sleep (100);
                runCommand ({ "xdotool", "click", "1" });
            }

            return test::waitFor ([&] { return bridge.getSilentConnectionCount() > connectionsBefore; }, 1000);
        }, 20000);
    }

    /** Clicks the editor's Connect button once and waits up to 20 s until the bridge has been asked to start
        the stream (true). Once: the window shows its painted Connect button, so it takes the click, and a
        second click after a start request that is merely slow to arrive would be Disconnect. */
    bool connectAndWaitForTheStart()
    {
        const auto requestsBefore = bridge.getRequests().size();

        return window.clickInEditor (connectX, buttonRowY)
            && test::waitFor ([&] { return bridge.getRequests().size() > requestsBefore; }, 20000);
    }

    /** Closes the program's window as the close button of a desktop's window frame does: the milliseconds
        until the program has exited, or a negative number when it still runs 20 s later. */
    double closeProgram()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (! test::requestWindowClose (window.id) || ! test::waitFor ([this] { return ! program.isRunning(); }, 20000))
            return -1.0;

        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    /** The stream actions the bridge took from its request number `first` on, in order ("start, stop"). */
    juce::String streamActionsSince (size_t first) const
    {
        juce::StringArray actions;
        const auto requests = bridge.getRequests();

        for (auto i = first; i < requests.size(); ++i)
            if (requests[i].method == "PUT")
                actions.add (juce::JSON::parse (requests[i].getBodyText())["action"].toString());

        return actions.joinIntoString (", ");
    }
};

TEST_P (ClosingTheProgram, IsNotHeldUpByTheNetwork)
{
    const auto pending = GetParam();
    std::unique_ptr<test::StalledUpdateService> service;
    std::unique_ptr<test::ScopedEnvironmentVariable> serviceAddress;
    std::unique_ptr<test::StalledStreamLookup> streamLookup;

    if (pending == PendingRequest::pairing)
    {
        // A bridge file with an address and no credentials: the setup opens ready to pair.
        ASSERT_TRUE (home.getProductFolder().getChildFile ("bridge.json").replaceWithText (R"({"bridgeIp":"127.0.0.1"})"));
        bridge.goSilent();
    }
    else if (pending == PendingRequest::streamNameLookup)
    {
        // Its stop request is answered: closing waits for nothing but the stream's own lookup.
        streamLookup = std::make_unique<test::StalledStreamLookup> (bridge);
        ASSERT_TRUE (streamLookup->isListening());
        ASSERT_TRUE (streamLookup->writeBridgeFile());
    }
    else
    {
        service = std::make_unique<test::StalledUpdateService> (pending == PendingRequest::updateNameLookup ? test::UpdateStall::nameLookup
                                                                                                          : test::UpdateStall::replyBody);
        ASSERT_TRUE (service->start());
        serviceAddress = std::make_unique<test::ScopedEnvironmentVariable> ("KORVALIN_UPDATE_SERVICE_URL", service->getBaseUrl().toRawUTF8());
    }

    double longestMs = 0.0;

    for (int run = 0; run < 10; ++run)
    {
        const int silentBefore = bridge.getSilentConnectionCount();
        const auto requestsBefore = bridge.getRequests().size();

        if (service != nullptr)
            service->beginCheck();

        startProgram();
        ASSERT_FALSE (HasFatalFailure()) << "run " << run;

        if (service != nullptr)
        {
            ASSERT_TRUE (test::waitFor ([&service] { return service->isStalled(); }, 20000)) << "run " << run;
        }
        else if (streamLookup != nullptr)
        {
            streamLookup->stallAfterTheNextStart();
            ASSERT_TRUE (connectAndWaitForTheStart()) << "run " << run;
            ASSERT_TRUE (streamLookup->waitForTheStalledLookup (5000)) << "run " << run;
            streamLookup->answerAgain();
        }
        else
        {
            ASSERT_TRUE (pairUntilTheBridgeIsAsked (silentBefore)) << "run " << run;
        }

        const auto closeMs = closeProgram();
        ASSERT_GE (closeMs, 0.0) << "run " << run << ": the program did not end";
        ASSERT_LT (closeMs, test::closeBoundMs) << "run " << run << "; the bridge's stream actions: " << streamActionsSince (requestsBefore);
        longestMs = std::max (longestMs, closeMs);
    }

    RecordProperty ("longest_close_ms", std::to_string (static_cast<int> (longestMs)));
}

INSTANTIATE_TEST_SUITE_P (Table, ClosingTheProgram,
                          ::testing::Values (PendingRequest::updateNameLookup, PendingRequest::updateReplyBody, PendingRequest::pairing,
                                             PendingRequest::streamNameLookup),
                          [] (const auto& requestInfo) { return std::string (nameOf (requestInfo.param)); });

/** The update check over HTTPS. The program runs in a mount namespace of its own whose system certificate
    store (the one libcurl reads) holds only the test authority, so the product's own checks apply. */
struct HttpsCase
{
    const char* name;
    bool issuedByTrustedAuthority;
    const char* certificateName;
    bool noticeShows;
};

std::ostream& operator<< (std::ostream& out, const HttpsCase& c) { return out << c.name; }

class StandaloneUpdateOverHttps : public StandaloneProgram,
                                  public ::testing::WithParamInterface<HttpsCase>
{
};

TEST_P (StandaloneUpdateOverHttps, NoticeAppearsOnlyWhenTheServiceCertificateVerifies)
{
    const auto& c = GetParam();
    const juce::File systemStore ("/etc/ssl/certs/ca-certificates.crt");
    ASSERT_TRUE (systemStore.existsAsFile()) << "no system certificate store at " << systemStore.getFullPathName()
                                             << ": apt-get install ca-certificates";
    for (const auto* tool : { "unshare", "mount" })
        ASSERT_TRUE (test::isProgramInstalled (tool));

    test::TestCertificateAuthority trusted ("Korvalin Update Test Root"), stranger ("Somebody Else's Root");
    const auto storeFile = juce::File::createTempFile ("update-ca.pem");
    ASSERT_TRUE (trusted.writeCertificateFile (storeFile));

    const auto& issuer = c.issuedByTrustedAuthority ? trusted : stranger;
    test::FakeHttpsServer service (issuer.issueServerCertificate (c.certificateName), [] (const test::HttpExchange&)
    {
        return test::FakeHttpsServer::makeResponse (200, R"({"version":"0.2.0","url":"https://korvalin.example/sync/0.2.0"})");
    });
    ASSERT_TRUE (service.start (0));

    BrowserStandIn browser;
    const test::ScopedEnvironmentVariable serviceAddress ("KORVALIN_UPDATE_SERVICE_URL",
                                                         ("https://localhost:" + juce::String (service.getPort())).toRawUTF8());

    startProgram ({ "unshare", "--mount", "--", "sh", "-c",
                    "mount --bind \"$1\" " + systemStore.getFullPathName().quoted() + " && shift && exec \"$@\"",
                    "with-test-store", storeFile.getFullPathName() });

    if (c.noticeShows)
    {
        ASSERT_TRUE (clickUpdateNoticeUntilOpened (window, browser)) << "no update notice to click";
        EXPECT_EQ (browser.getAddresses(), "https://korvalin.example/sync/0.2.0");
        EXPECT_EQ (service.getExchanges().size(), 1u);
    }
    else
    {
        ASSERT_TRUE (test::waitFor ([&service] { return service.getFinishedConnectionCount() > 0; }, 10000))
            << "the program did not try the service";
        // An unknown authority stops the handshake; a wrong name is refused once the handshake is done.
        EXPECT_EQ (service.getFailedHandshakeCount() > 0, ! c.issuedByTrustedAuthority);
        ASSERT_TRUE (window.clickInEditor (updateNoticeX, updateNoticeY));
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        EXPECT_FALSE (browser.wasCalled());
        EXPECT_TRUE (service.getExchanges().empty()) << "a request went to a service that did not verify";
    }

    storeFile.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Table, StandaloneUpdateOverHttps, ::testing::Values (
    HttpsCase { "CertificateOfTheHostFromATrustedAuthority", true, "localhost", true },
    HttpsCase { "CertificateFromAnUntrustedAuthority", false, "localhost", false },
    HttpsCase { "CertificateForAnotherHost", true, "updates.korvalin.example", false }),
    [] (const ::testing::TestParamInfo<HttpsCase>& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
