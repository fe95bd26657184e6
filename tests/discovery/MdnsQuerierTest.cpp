/*
 * Runs multicast DNS browse and resolve requests against a fake responder and checks what reaches
 * their callbacks and which questions the responder counted. Callbacks store each status and
 * result in a Deliveries object, on which the test thread waits. A browse goes on until it is
 * cancelled, while a resolve ends by itself with success or a timeout. Once cancel() has returned,
 * no callback may follow, and several tests rely on this to read the results without a lock.
 */
#include "platform/net/MdnsQuerier.h"
#include "support/FakeMdnsResponder.h"
#include "support/IsolatedNetwork.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace korvalin;
using namespace korvalin::test;

namespace
{
const std::string hueType = "_hue._tcp.local";
const std::string instanceName = "Philips Hue - 1A2B3C._hue._tcp.local";
const std::array<uint8_t, 4> bridgeAddress { 192, 168, 1, 10 };   // announced only; nothing is sent to it

// Returned by value, so a test can alter its own copy, for example to hold back the address.
FakeMdnsService bridgeService()
{
    FakeMdnsService s;
    s.instanceName = instanceName;
    s.hostName = "hue-1a2b3c.local";
    s.addresses = { bridgeAddress };
    s.bridgeId = "001788fffe1a2b3c";
    return s;
}

/** What the callbacks of one request delivered, for the test thread to wait on. */
template <typename Delivery>
struct Deliveries
{
    // Both vectors grow under one lock, so a waiter that sees the new status also finds its item.
    void add (MdnsStatus status, std::unique_ptr<Delivery> delivery)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        statuses.push_back (status);
        items.push_back (std::move (delivery));
        changed.notify_all();
    }

    // Returns at once if enough callbacks have already arrived, and false if the time runs out
    // first. More than count also satisfies it, as a browse may deliver repeatedly.
    bool waitForCount (size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return statuses.size() >= count; });
    }

    size_t count()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return statuses.size();
    }

    std::mutex mutex;
    std::condition_variable changed;
    // Entry i here belongs to entry i of items; the item is null when the request was cancelled.
    std::vector<MdnsStatus> statuses;
    std::vector<std::unique_ptr<Delivery>> items;
};

using BrowseDeliveries = Deliveries<MdnsRecordList>;
using ResolveDeliveries = Deliveries<MdnsServiceInstance>;

// The callback keeps a reference to deliveries, so that object must outlive the request. The tests
// declare it first, which makes the request go first at the end of the scope.
std::unique_ptr<MdnsRequest> browse (BrowseDeliveries& deliveries)
{
    return startMdnsBrowse (hueType, [&deliveries] (MdnsStatus status, std::unique_ptr<MdnsRecordList> records)
                            { deliveries.add (status, std::move (records)); });
}

std::unique_ptr<MdnsRequest> resolve (ResolveDeliveries& deliveries, const std::string& name = instanceName)
{
    return startMdnsResolve (name, [&deliveries] (MdnsStatus status, std::unique_ptr<MdnsServiceInstance> instance)
                             { deliveries.add (status, std::move (instance)); });
}

bool hasRecord (const MdnsRecordList& records, uint16_t type)
{
    return std::any_of (records.begin(), records.end(), [type] (const DnsRecord& r) { return r.type == type; });
}

class MdnsQuerier : public IsolatedNetworkTest {};
} // namespace

TEST_F (MdnsQuerier, BrowseDeliversTheServiceRecordsUntilCancelled)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());

    BrowseDeliveries deliveries;
    auto request = browse (deliveries);
    ASSERT_NE (request, nullptr);
    ASSERT_TRUE (deliveries.waitForCount (1, 3000));

    {
        // The browse is still running and may add more, hence the lock. The block must close
        // before cancel(), whose final callback takes the same mutex; holding it there would
        // deadlock.
        const std::lock_guard<std::mutex> lock (deliveries.mutex);
        ASSERT_EQ (deliveries.statuses[0], MdnsStatus::success);
        const auto& records = *deliveries.items[0];
        ASSERT_FALSE (records.empty());
        EXPECT_EQ (records[0].type, DnsType::ptr);
        EXPECT_EQ (records[0].target, instanceName);
        EXPECT_TRUE (hasRecord (records, DnsType::srv));
        EXPECT_TRUE (hasRecord (records, DnsType::txt));

        const auto a = std::find_if (records.begin(), records.end(), [] (const DnsRecord& r) { return r.type == DnsType::a; });
        ASSERT_NE (a, records.end());
        EXPECT_EQ (a->ipv4, bridgeAddress);
    }

    request->cancel();
    // Cancelling makes one last callback, with a null list, before it returns. The vectors no
    // longer change after that and can be read unlocked.
    const auto delivered = deliveries.count();
    EXPECT_EQ (deliveries.statuses.back(), MdnsStatus::cancelled);
    EXPECT_EQ (deliveries.items.back(), nullptr);
    EXPECT_GE (responder.countQuestions (DnsType::ptr, hueType), 1);

    // The responder would answer a repeated query; a cancelled browse neither asks nor calls back.
    const int questionsAtCancel = responder.countQuestions (DnsType::ptr, hueType);
    // Long enough to pass the repeat that would be due 1 s after the first query. The second
    // cancel() must then add no further callback.
    juce::Thread::sleep (1300);
    request->cancel();
    EXPECT_EQ (deliveries.count(), delivered);
    EXPECT_EQ (responder.countQuestions (DnsType::ptr, hueType), questionsAtCancel);
}

TEST_F (MdnsQuerier, BrowseRepeatsItsQueryAtGrowingIntervals)
{
    FakeMdnsResponder responder ({});
    ASSERT_TRUE (responder.isListening());

    BrowseDeliveries deliveries;
    auto request = browse (deliveries);
    ASSERT_NE (request, nullptr);
    juce::Thread::sleep (2000);   // queries at 0 s and 1 s; the next is due at 3 s
    request->cancel();

    // The check falls midway between the queries at 1 s and 3 s, which leaves a second of slack on
    // either side for an exact count.
    EXPECT_EQ (responder.countQuestions (DnsType::ptr, hueType), 2);
    ASSERT_EQ (deliveries.count(), 1u);
    EXPECT_EQ (deliveries.statuses[0], MdnsStatus::cancelled);
}

TEST_F (MdnsQuerier, MalformedDatagramsDoNotStopAnAnswer)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());
    responder.setSendsJunkFirst (true);

    ResolveDeliveries deliveries;
    auto request = resolve (deliveries);
    ASSERT_NE (request, nullptr);
    ASSERT_TRUE (deliveries.waitForCount (1, 3000));
    // The junk is sent ahead of the answer, so success as the first status means it was skipped
    // and not reported as a result.
    EXPECT_EQ (deliveries.statuses[0], MdnsStatus::success);
}

TEST_F (MdnsQuerier, AnswersFromAnotherPortAreNotMulticastDnsAnswers)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());
    responder.setAnswersFromOtherPort (true);

    BrowseDeliveries deliveries;
    auto request = browse (deliveries);
    ASSERT_NE (request, nullptr);
    juce::Thread::sleep (1500);   // two answers were sent by now
    request->cancel();

    // Two counted questions show that the responder was reached, so the lone cancelled status
    // below means its answers were ignored, not that none were prompted.
    EXPECT_GE (responder.countQuestions (DnsType::ptr, hueType), 2);
    ASSERT_EQ (deliveries.count(), 1u);
    EXPECT_EQ (deliveries.statuses[0], MdnsStatus::cancelled);
}

TEST_F (MdnsQuerier, CancelWaitsForARunningCallbackAndNoneFollows)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());

    // The context lives on the heap and is freed right after cancel: under the address
    // sanitizer any later callback would be a use after free.
    struct Context
    {
        // Raised on entering and on leaving the callback; the two differ exactly while a callback
        // is running.
        std::atomic<int> started { 0 }, finished { 0 };
    };

    auto context = std::make_unique<Context>();
    auto* raw = context.get();

    // The sleep keeps the callback busy while the test calls cancel(). With started at 1 and
    // finished at 0 on entry, cancel() may return only once both are 1.
    auto request = startMdnsBrowse (hueType, [raw] (MdnsStatus, std::unique_ptr<MdnsRecordList>)
                                    {
                                        ++raw->started;
                                        juce::Thread::sleep (300);
                                        ++raw->finished;
                                    });
    ASSERT_NE (request, nullptr);

    test::waitFor ([&] { return raw->started != 0; }, 3000);

    ASSERT_GT (raw->started.load(), 0);
    request->cancel();

    EXPECT_EQ (raw->started.load(), raw->finished.load());
    context.reset();
    // The request object is kept alive past the 1 s repeat, so a browse that had not really
    // stopped would get the chance to touch the freed context.
    juce::Thread::sleep (1200);
    request.reset();
}

TEST_F (MdnsQuerier, ResolveDeliversTheInstanceWithItsAddress)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());

    ResolveDeliveries deliveries;
    auto request = resolve (deliveries);
    ASSERT_NE (request, nullptr);
    ASSERT_TRUE (deliveries.waitForCount (1, 3000));
    request->cancel();

    ASSERT_EQ (deliveries.count(), 1u);   // a completed resolve is not called back again on cancel
    ASSERT_EQ (deliveries.statuses[0], MdnsStatus::success);
    const auto& instance = *deliveries.items[0];
    EXPECT_EQ (instance.instanceName, instanceName);
    EXPECT_EQ (instance.hostName, "hue-1a2b3c.local");
    EXPECT_EQ (instance.port, 443);
    EXPECT_TRUE (instance.hasIpv4Address);
    EXPECT_EQ (instance.ipv4Address, bridgeAddress);
    EXPECT_NE (std::find (instance.texts.begin(), instance.texts.end(), "bridgeid=001788fffe1a2b3c"), instance.texts.end());
    EXPECT_EQ (responder.countQuestions (DnsType::srv, instanceName), 1);
    // The address came along with the service answer, so no separate question for the host was
    // needed.
    EXPECT_EQ (responder.countQuestions (DnsType::a, "hue-1a2b3c.local"), 0);
}

TEST_F (MdnsQuerier, ResolveAsksForTheHostAddressWhenTheServiceAnswerLacksIt)
{
    auto service = bridgeService();
    // Forces the second step: the service answer gives only the host name, and the resolve must
    // then ask for that host's address.
    service.addressesWithService = false;
    FakeMdnsResponder responder ({ service });
    ASSERT_TRUE (responder.isListening());

    ResolveDeliveries deliveries;
    auto request = resolve (deliveries, "PHILIPS HUE - 1a2b3c._HUE._tcp.local");   // names ignore case
    ASSERT_NE (request, nullptr);
    ASSERT_TRUE (deliveries.waitForCount (1, 3000));

    ASSERT_EQ (deliveries.statuses[0], MdnsStatus::success);
    EXPECT_EQ (deliveries.items[0]->ipv4Address, bridgeAddress);
    EXPECT_EQ (responder.countQuestions (DnsType::a, "hue-1a2b3c.local"), 1);
}

TEST_F (MdnsQuerier, ResolveOfAnUnknownInstanceEndsCancelledOrTimedOut)
{
    FakeMdnsResponder responder ({ bridgeService() });
    ASSERT_TRUE (responder.isListening());

    ResolveDeliveries cancelled;
    auto first = resolve (cancelled, "Nobody._hue._tcp.local");
    ASSERT_NE (first, nullptr);
    // Far shorter than the resolve's own time limit, so it is the cancel that ends this request.
    juce::Thread::sleep (200);
    first->cancel();
    ASSERT_EQ (cancelled.count(), 1u);
    EXPECT_EQ (cancelled.statuses[0], MdnsStatus::cancelled);
    EXPECT_EQ (cancelled.items[0], nullptr);

    ResolveDeliveries timedOut;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto second = resolve (timedOut, "Nobody._hue._tcp.local");
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (timedOut.waitForCount (1, 8000));
    // The resolve gives up by itself after about 5 s; the bound allows 100 ms of timer slack, and
    // the 8 s wait above leaves room for a late callback.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 4900.0);
    second->cancel();
    // The timeout was already the final callback, so cancelling afterwards must not add a second
    // one.
    ASSERT_EQ (timedOut.count(), 1u);
    EXPECT_EQ (timedOut.statuses[0], MdnsStatus::timedOut);
}

TEST_F (MdnsQuerier, RequestsForNamesThatCannotBeAskedDoNotStart)
{
    BrowseDeliveries browseDeliveries;
    ResolveDeliveries resolveDeliveries;

    // Three refusals: an empty label between two dots, a label of 64 characters where DNS allows
    // 63, and a valid name without a callback. Each shows only as a null request; no callback
    // reports it.
    EXPECT_EQ (startMdnsBrowse ("a..local", [&] (MdnsStatus s, std::unique_ptr<MdnsRecordList> r) { browseDeliveries.add (s, std::move (r)); }), nullptr);
    EXPECT_EQ (resolve (resolveDeliveries, std::string (64, 'x') + "._hue._tcp.local"), nullptr);
    EXPECT_EQ (startMdnsResolve (instanceName, nullptr), nullptr);
    EXPECT_EQ (browseDeliveries.count() + resolveDeliveries.count(), 0u);
}
