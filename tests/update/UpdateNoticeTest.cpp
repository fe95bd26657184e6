/*
 * Follows an update answer from a local service to what the user sees and what a click opens. The
 * table suite drives an UpdateNotice on its own with a private checker, while the editor suite
 * opens two real editors that share one checker and one request. A notice changes only as its
 * polling runs, so tests pump the message loop after the reply is in. A recorder takes the place
 * of the browser and must be installed before the click.
 */
#include "support/ChildComponents.h"
#include "support/IsolatedNetwork.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitFor.h"
#include "ui/update/SharedUpdateChecker.h"
#include "ui/update/UpdateNotice.h"
#include "ui/update/UpdateService.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvalin
{
namespace
{

using test::HttpExchange;
using test::ScriptedHttpServer;
using Reply = std::optional<std::string>;

constexpr const char* downloadPage = "https://korvalin.example/sync/download";

/** Stands in for the web browser: keeps every address it was asked to open. */
struct BrowserRecorder
{
    // The launcher holds this recorder's address and not a copy, so pages land in the list that
    // the test reads. It returns true as a browser that opened the page would.
    UpdateChecker::BrowserLauncher launcher()
    {
        return [this] (const juce::URL& page) { opened.add (page.toString (true)); return true; };
    }

    juce::StringArray opened;
};

struct NoticeCase
{
    const char* name;
    const char* reply;
    bool shown;
    const char* caption;
    // Expected both as the opened address and as part of the tooltip, so the user sees beforehand
    // where a click leads. Cases with shown = false return before caption and opens are read.
    const char* opens;
};

std::ostream& operator<< (std::ostream& out, const NoticeCase& c) { return out << c.name; }

// The download page is expected whenever the service's address is missing, relative, of another
// scheme than the web's, or, as in NewerWithShellInPage, https but with shell syntax in it. The j
// delimiter is needed where the text holds a parenthesis followed by a quote, which would end a
// plain raw string.
const NoticeCase noticeCases[] = {
    { "NewerWithPage", R"({"version":"0.2.0","url":"https://dl.test/get/0.2.0"})", true, "Update 0.2.0", "https://dl.test/get/0.2.0" },
    { "NewerWithoutPage", R"({"version":"0.2.0"})", true, "Update 0.2.0", downloadPage },
    { "NewerWithFilePage", R"({"version":"0.1.10","url":"file:///etc/passwd"})", true, "Update 0.1.10", downloadPage },
    { "NewerWithScriptPage", R"j({"version":"0.2.0","url":"javascript:alert(1)"})j", true, "Update 0.2.0", downloadPage },
    { "NewerWithOtherScheme", R"({"version":"0.2.0","url":"korvalin-sync://install"})", true, "Update 0.2.0", downloadPage },
    { "NewerWithRelativePage", R"({"version":"0.2.0","url":"/download/0.2.0"})", true, "Update 0.2.0", downloadPage },
    { "NewerWithShellInPage", R"j({"version":"0.2.0","url":"https://dl.test/$(touch /tmp/korvalin-x)"})j", true, "Update 0.2.0", downloadPage },
    { "SameVersion", R"({"version":"0.1.1","url":"https://dl.test/get/0.1.1"})", false, "", "" },
    { "NotJson", "Service Unavailable", false, "", "" },
};

class UpdateNoticeReply : public test::IsolatedNetworkTest,
                          public ::testing::WithParamInterface<NoticeCase>
{
};

TEST_P (UpdateNoticeReply, ShowsOnlyANewerVersionAndOpensAPlainWebPage)
{
    const auto& c = GetParam();
    ScriptedHttpServer server ([&c] (const HttpExchange&) -> Reply { return ScriptedHttpServer::makeResponse (200, c.reply); });
    ASSERT_TRUE (server.start());

    UpdateChecker checker (server.getBaseUrl(), downloadPage, "0.1.1");
    BrowserRecorder browser;
    checker.setBrowserLauncher (browser.launcher());

    UpdateNotice notice (checker);
    // Sized by hand, as no editor lays it out here.
    notice.setBounds (0, 0, 104, 26);
    EXPECT_FALSE (notice.isVisible()) << "nothing newer is known before a check";

    checker.checkForUpdateAsync();
    ASSERT_TRUE (test::waitFor ([&] { return checker.getRunningCheckCount() == 0; }, 10000));

    if (! c.shown)
    {
        // Several poll intervals pass with the answer already stored, so the notice had its chance
        // to appear before its absence is judged.
        test::pumpMessages (3 * UpdateNotice::pollIntervalMs);
        EXPECT_FALSE (notice.isVisible());
        return;
    }

    // The notice's own polling shows it.
    ASSERT_TRUE (test::pumpUntil ([&] { return notice.isVisible(); }, 4 * UpdateNotice::pollIntervalMs));
    EXPECT_EQ (notice.getButtonText(), c.caption);
    EXPECT_TRUE (notice.getTooltip().contains (c.opens)) << notice.getTooltip();

    test::click (notice);
    ASSERT_EQ (browser.opened.size(), 1);
    EXPECT_EQ (browser.opened[0], c.opens);
    // With NewerWithFilePage the checker still holds the file address while the browser got the
    // download page: the choice of page happens on opening, not on storing. A reply without url
    // parses to an empty string here.
    EXPECT_EQ (checker.getUpdateUrl(), juce::String (juce::JSON::parse (c.reply)["url"].toString()))
        << "the checker keeps what the service said";
}

INSTANTIATE_TEST_SUITE_P (Table, UpdateNoticeReply, ::testing::ValuesIn (noticeCases),
                          [] (const ::testing::TestParamInfo<NoticeCase>& testInfo) { return std::string (testInfo.param.name); });

/** The editor with the process's update check pointed at a local service that holds its reply back. */
class EditorUpdateNotice : public test::IsolatedNetworkTest
{
protected:
    void SetUp() override
    {
        test::IsolatedNetworkTest::SetUp();
        ASSERT_TRUE (server.start());
        // Must be in place before an editor opens, since opening the first one starts the check.
        service = std::make_unique<test::ScopedEnvironmentVariable> (UpdateService::baseUrlVariable,
                                                                      server.getBaseUrl().toRawUTF8());
    }

    void TearDown() override
    {
        // Released first, so a reply still held back does not keep the server's handler waiting
        // for up to 20 seconds. The editors then close while the server and the variable still
        // exist.
        released = true;
        editors.clear();
        test::pumpMessages();
    }

    test::EditorUnderTest& openEditor()
    {
        // Held by pointer so that the returned reference stays valid when a later editor makes the
        // vector grow.
        editors.push_back (std::make_unique<test::EditorUnderTest>());
        return *editors.back();
    }

    static UpdateNotice* noticeOf (test::EditorUnderTest& e)
    {
        const auto found = test::findChildren<UpdateNotice> (*e.editor);
        // Null for none and also for several, so a duplicated notice fails the test just like a
        // missing one.
        return found.size() == 1 ? found.front() : nullptr;
    }

    // Atomic because the handler polls it while the test sets it; declared before the server, so
    // it outlives the handler.
    std::atomic<bool> released { false };
    ScriptedHttpServer server { [this] (const HttpExchange&) -> Reply
    {
        test::waitFor ([this] { return released.load(); }, 20000);
        return ScriptedHttpServer::makeResponse (200, R"({"version":"0.2.0","url":"https://dl.test/get/0.2.0"})");
    } };
    std::unique_ptr<test::ScopedEnvironmentVariable> service;
    std::vector<std::unique_ptr<test::EditorUnderTest>> editors;
};

TEST_F (EditorUpdateNotice, FirstEditorStartsTheOneCheckAndShowsTheNoticeInTheHeader)
{
    auto& first = openEditor();
    auto* notice = noticeOf (first);
    ASSERT_NE (notice, nullptr);
    ASSERT_TRUE (test::waitFor ([this] { return server.getRequestCount() == 1; }, 5000)) << "opening the editor starts the check";

    test::pumpMessages (2 * UpdateNotice::pollIntervalMs);
    EXPECT_FALSE (notice->isVisible()) << "absent while nothing newer is known";

    // Opened while the reply is still held back, so the second editor joins a check already under
    // way.
    auto* secondNotice = noticeOf (openEditor());
    ASSERT_NE (secondNotice, nullptr);
    released = true;
    ASSERT_TRUE (test::pumpUntil ([&] { return notice->isVisible() && secondNotice->isVisible(); }, 10000));
    EXPECT_EQ (server.getRequestCount(), 1) << "one check per process";
    EXPECT_EQ (notice->getButtonText(), "Update 0.2.0");
    EXPECT_TRUE (notice->getTooltip().contains ("https://dl.test/get/0.2.0"));

    // In the header, left of the tempo, clear of the title.
    const auto bounds = notice->getBounds();
    const int width = first.editor->getWidth();
    EXPECT_LE (bounds.getBottom(), 72);
    EXPECT_LE (bounds.getRight(), width - 150);
    EXPECT_GE (bounds.getX(), 230);

    // At this width the notice has to fit between 230 and 410, which leaves 180 pixels.
    first.editor->setSize (560, 440);
    EXPECT_LE (notice->getRight(), 560 - 150);
    EXPECT_GE (notice->getX(), 230);

    BrowserRecorder browser;
    // Set on the shared checker, because the editors' notices take their launcher from there.
    SharedUpdateChecker::get().setBrowserLauncher (browser.launcher());
    test::click (*notice);
    ASSERT_EQ (browser.opened.size(), 1);
    EXPECT_EQ (browser.opened[0], "https://dl.test/get/0.2.0");
}

} // namespace
} // namespace korvalin
