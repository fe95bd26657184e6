/*
 * Runs every multicast DNS browse or resolve on a thread of its own. The loop in run() sends the
 * current questions, sleeps until an answer, the next repeat, the time limit or a wake-up, and
 * passes usable answers to handleAnswer(). A browse reports answers until it is stopped, while a
 * resolve gathers the service record and the host's address and ends with its first full instance.
 * open() must succeed before start(). After that the loop's working state belongs to its thread,
 * and the caller's thread reaches it only through the stop flag and the wake pipe.
 */
#include "platform/net/MdnsQuerier.h"

#include "platform/net/DnsMessageParser.h"
#include "platform/net/DnsName.h"
#include "platform/net/DnsQueryBuilder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace korvalin
{

namespace
{
constexpr uint16_t mdnsPort = 5353;
constexpr const char* mdnsGroup = "224.0.0.251";
constexpr int firstRepeatMs = 1000;        // queries repeat after 1 s, then at doubling intervals
constexpr int longestRepeatMs = 60 * 1000;
constexpr int resolveTimeLimitMs = 5000;
constexpr size_t largestDatagram = 9000;   // the largest multicast DNS message
constexpr int datagramsPerWake = 64;       // a flood cannot keep the thread from checking its stop flag

// Resetting to -1 makes a second call on the same variable do nothing.
void closeDescriptor (int& fd) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

// Every IPv4 address of an interface that is up and can multicast: the query goes out on each,
// as a browse on "all interfaces" would.
std::vector<in_addr> multicastInterfaceAddresses()
{
    std::vector<in_addr> addresses;
    ifaddrs* list = nullptr;

    // An empty result is no dead end: sendQuery() then sends once and leaves the choice of
    // interface to the system.
    if (::getifaddrs (&list) != 0)
        return addresses;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface without an address is listed with a null ifa_addr, so that test must come
        // before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_MULTICAST) == 0)
            continue;

        sockaddr_in address {};
        std::memcpy (&address, entry->ifa_addr, sizeof (address));
        addresses.push_back (address.sin_addr);
    }

    ::freeifaddrs (list);
    return addresses;
}
} // namespace

//==============================================================================
struct MdnsRequest::Impl
{
    // The thread must have been joined before this runs: destroying a joinable std::thread ends
    // the process, and the derived part that run() calls into is already gone by now.
    // MdnsRequest's destructor sees to that by cancelling first.
    virtual ~Impl()
    {
        closeDescriptor (socketFd);
        closeDescriptor (wakeReadFd);
        closeDescriptor (wakeWriteFd);
    }

    // These run on the request's thread.
    virtual std::vector<DnsQuestion> currentQuestions() = 0;
    virtual bool handleAnswer (const DnsMessage& answer) = 0;   // true once the final callback has run
    virtual void finish (MdnsStatus status) = 0;                 // the final callback, without data

    // A failure partway leaves the descriptors opened so far in their members, where the
    // destructor closes them.
    bool open()
    {
        socketFd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

        if (socketFd < 0)
            return false;

        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl (INADDR_ANY);
        local.sin_port = 0;   // an ephemeral port makes these one-shot queries, answered by unicast

        if (::bind (socketFd, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
            return false;

        const int ttl = 255;
        ::setsockopt (socketFd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof (ttl));

        int wake[2] = { -1, -1 };

        // Non-blocking, so the write in stop() can never hold up the caller.
        if (::pipe2 (wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;

        wakeReadFd = wake[0];
        wakeWriteFd = wake[1];

        // Drawn once per request, so all its repeats are built with the same ID.
        std::random_device random;
        queryId = static_cast<uint16_t> (random() & 0xffffu);
        return true;
    }

    // The thread keeps a plain pointer to this object. Moving the unique_ptr that owns it is fine,
    // because the object itself stays where it is.
    void start()
    {
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        // Not joinable means never started or already joined, which is what makes repeated cancels
        // harmless.
        if (! thread.joinable())
            return;

        // A callback that cancelled its own request would have the thread wait for itself.
        assert (thread.get_id() != std::this_thread::get_id());

        // The flag is set before the byte is written, so a loop woken by the pipe is sure to see
        // it. Nobody reads the byte: the pipe stays readable, and poll() cannot go back to sleep
        // before the loop has noticed the flag.
        stopRequested = true;
        [[maybe_unused]] const auto written = ::write (wakeWriteFd, "x", 1);
        thread.join();
    }

    // Meant for handleAnswer(), which runs on the request's thread, so the flag needs no lock. The
    // query goes out on the loop's next round.
    void askAgainNow() noexcept { repeatNow = true; }

    // Negative means no limit, as for a browse. It must be set before start(), since run() reads
    // it without a lock.
    int timeLimitMs = -1;

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        const auto started = Clock::now();
        // With the default of -1 this lies in the past, which is why both uses test timeLimitMs
        // first.
        const auto timeLimit = started + std::chrono::milliseconds (timeLimitMs);
        auto nextSend = started;
        int repeatMs = firstRepeatMs;
        std::vector<uint8_t> buffer (largestDatagram);

        for (;;)
        {
            // Tested before the time limit, so a request that is both stopped and overdue reports
            // cancelled. Either way the final callback runs once and the thread ends.
            if (stopRequested)
            {
                finish (MdnsStatus::cancelled);
                return;
            }

            auto now = Clock::now();

            if (timeLimitMs >= 0 && now >= timeLimit)
            {
                finish (MdnsStatus::timedOut);
                return;
            }

            // Starts the schedule afresh: the new question goes out in this same round, and its
            // first repeat follows one second later instead of after the interval already grown.
            if (repeatNow)
            {
                repeatNow = false;
                nextSend = now;
                repeatMs = firstRepeatMs;
            }

            if (now >= nextSend)
            {
                sendQuery();
                // Queries go out at about 0, 1, 3, 7, 15, 31 and 63 s, then every 60 s, as the
                // doubled 64 s is cut to the longest interval. A resolve, limited to 5 s, gets the
                // first three unless its question changes.
                nextSend = now + std::chrono::milliseconds (repeatMs);
                repeatMs = std::min (repeatMs * 2, longestRepeatMs);
            }

            auto wakeAt = nextSend;

            if (timeLimitMs >= 0)
                wakeAt = std::min (wakeAt, timeLimit);

            // The cast drops fractions: with 0.4 ms left it gives 0, and poll() would return at
            // once, again and again, until the moment came. The extra millisecond makes the wait
            // end just after it instead.
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds> (wakeAt - now).count() + 1;

            pollfd watched[2] = { { socketFd, POLLIN, 0 }, { wakeReadFd, POLLIN, 0 } };

            // Covers a wait that ran out as well as an interrupted one. The top of the loop works
            // out from the clock and the flags what is due.
            if (::poll (watched, 2, static_cast<int> (std::max<long long> (0, waitMs))) <= 0)
                continue;

            // Reading also clears a pending socket error, which would otherwise keep poll waking.
            if ((watched[0].revents & (POLLIN | POLLERR)) != 0 && readAnswers (buffer))
                return;
        }
    }

    // Gives true only when handleAnswer() has run the final callback, which tells run() to end
    // without calling finish().
    bool readAnswers (std::vector<uint8_t>& buffer)
    {
        // Datagrams left over after the last pass stay queued in the socket, so the next poll()
        // returns at once and reading goes on after the stop and time checks.
        for (int i = 0; i < datagramsPerWake && ! stopRequested; ++i)
        {
            sockaddr_in sender {};
            socklen_t senderLength = sizeof (sender);
            const auto received = ::recvfrom (socketFd, buffer.data(), buffer.size(), 0,
                                              reinterpret_cast<sockaddr*> (&sender), &senderLength);

            if (received < 0)
                return false;   // drained (or a transient error): back to waiting

            // Responders answer one-shot queries from the multicast DNS port.
            if (sender.sin_family != AF_INET || ntohs (sender.sin_port) != mdnsPort)
                continue;

            const auto answer = parseDnsMessage (buffer.data(), static_cast<size_t> (received));

            if (! answer || ! answer->isResponse() || answer->opcode() != 0 || answer->responseCode() != 0)
                continue;

            if (handleAnswer (*answer))
                return true;
        }

        return false;
    }

    void sendQuery()
    {
        const auto query = makeDnsQuery (queryId, currentQuestions());

        // When the questions do not make a query, this round sends nothing and the schedule in
        // run() carries on.
        if (! query)
            return;

        sockaddr_in group {};
        group.sin_family = AF_INET;
        group.sin_port = htons (mdnsPort);
        ::inet_pton (AF_INET, mdnsGroup, &group.sin_addr);

        auto sendOnce = [&]
        {
            ::sendto (socketFd, query->data(), query->size(), 0,
                      reinterpret_cast<const sockaddr*> (&group), sizeof (group));
        };

        // Looked up again for every query, so an interface that comes up during a long browse is
        // included from the next repeat on.
        const auto interfaces = multicastInterfaceAddresses();

        if (interfaces.empty())
        {
            sendOnce();
            return;
        }

        // One socket serves all interfaces by switching its outgoing one before each send. If the
        // switch fails the send is skipped, as it would go out on the previously chosen interface
        // a second time.
        for (const auto& address : interfaces)
        {
            if (::setsockopt (socketFd, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof (address)) == 0)
                sendOnce();
        }
    }

    int socketFd = -1;
    int wakeReadFd = -1;
    int wakeWriteFd = -1;
    uint16_t queryId = 0;
    std::thread thread;
    // Atomic because stop() sets it on the caller's thread while the loop reads it.
    std::atomic<bool> stopRequested { false };
    bool repeatNow = false;
};

//==============================================================================
namespace
{
// Keeps nothing between answers: every datagram with a matching PTR record becomes one callback,
// so a service that answers several repeats is reported several times and the callee has to cope
// with duplicates.
struct BrowseImpl final : MdnsRequest::Impl
{
    BrowseImpl (std::string type, MdnsBrowseCallback cb) : serviceType (std::move (type)), callback (std::move (cb)) {}

    std::vector<DnsQuestion> currentQuestions() override
    {
        return { DnsQuestion { serviceType, DnsType::ptr, 1 } };
    }

    bool handleAnswer (const DnsMessage& answer) override
    {
        auto isBrowsedPtr = [this] (const DnsRecord& r) { return r.type == DnsType::ptr && dnsNamesEqual (r.name, serviceType); };

        if (std::none_of (answer.records.begin(), answer.records.end(), isBrowsedPtr))
            return false;

        auto records = std::make_unique<MdnsRecordList>();

        // Drops PTR records of other service types but keeps every other record, whatever its
        // name, since the SRV, TXT and A records carry instance or host names rather than the
        // service type.
        for (const auto& record : answer.records)
            if (record.type != DnsType::ptr || isBrowsedPtr (record))
                records->push_back (record);

        callback (MdnsStatus::success, std::move (records));
        return false;   // a browse goes on until it is cancelled
    }

    void finish (MdnsStatus status) override
    {
        callback (status, nullptr);
    }

    std::string serviceType;
    MdnsBrowseCallback callback;
};

// Gathers its parts across datagrams. If an SRV record names host lamp.local with port 80, the
// instance is complete once an A record for lamp.local is held, whether that came earlier, in the
// same answer or later. Texts are optional and do not delay it.
struct ResolveImpl final : MdnsRequest::Impl
{
    ResolveImpl (std::string name, MdnsResolveCallback cb) : instanceName (std::move (name)), callback (std::move (cb)) {}

    std::vector<DnsQuestion> currentQuestions() override
    {
        // The host name is known only from the SRV record, so the address can be asked for only in
        // a second step.
        if (! haveService)
            return { DnsQuestion { instanceName, DnsType::srv, 1 }, DnsQuestion { instanceName, DnsType::txt, 1 } };

        return { DnsQuestion { hostName, DnsType::a, 1 } };
    }

    bool handleAnswer (const DnsMessage& answer) override
    {
        // Remembered so that only the answer that brings the service record triggers an immediate
        // question. Otherwise every later incomplete answer would send another query and reset the
        // interval to one second.
        const bool hadService = haveService;

        for (const auto& record : answer.records)
        {
            // The first matching service record wins, so the host being asked about does not
            // change midway.
            if (record.type == DnsType::srv && ! haveService && dnsNamesEqual (record.name, instanceName))
            {
                haveService = true;
                hostName = record.target;
                port = record.port;
            }
            else if (record.type == DnsType::txt && dnsNamesEqual (record.name, instanceName))
            {
                texts = record.texts;
            }
            else if (record.type == DnsType::a && addressRecords.size() < maxAddressRecords)
            {
                addressRecords.push_back (record);
            }
        }

        if (! haveService)
            return false;

        for (const auto& record : addressRecords)
        {
            if (dnsNamesEqual (record.name, hostName))
            {
                auto instance = std::make_unique<MdnsServiceInstance>();
                instance->instanceName = instanceName;
                instance->hostName = hostName;
                instance->port = port;
                instance->hasIpv4Address = true;
                instance->ipv4Address = record.ipv4;
                instance->texts = texts;
                callback (MdnsStatus::success, std::move (instance));
                return true;
            }
        }

        // The host's address did not come with its service record: ask for it.
        if (! hadService)
            askAgainNow();

        return false;
    }

    void finish (MdnsStatus status) override
    {
        callback (status, nullptr);
    }

    // Bounds the memory that answers about other hosts can take up.
    static constexpr size_t maxAddressRecords = 64;

    std::string instanceName;
    MdnsResolveCallback callback;
    bool haveService = false;
    std::string hostName;
    uint16_t port = 0;
    std::vector<std::string> texts;
    std::vector<DnsRecord> addressRecords;
};

// Gives null when open() fails. The thread has not started then, so dropping impl only closes
// descriptors and no callback runs.
std::unique_ptr<MdnsRequest> startRequest (std::unique_ptr<MdnsRequest::Impl> impl)
{
    if (! impl->open())
        return nullptr;

    impl->start();
    return std::make_unique<MdnsRequest> (std::move (impl));
}
} // namespace

//==============================================================================
MdnsRequest::MdnsRequest (std::unique_ptr<Impl> i) : impl (std::move (i)) {}

// Joins the thread while impl still exists; the member is destroyed only after this body.
MdnsRequest::~MdnsRequest()
{
    cancel();
}

void MdnsRequest::cancel()
{
    impl->stop();
}

std::unique_ptr<MdnsRequest> startMdnsBrowse (const std::string& serviceType, MdnsBrowseCallback callback)
{
    // Encoding serves only as a test of the name here; the result is dropped.
    if (! callback || ! encodeDnsName (serviceType))
        return nullptr;

    return startRequest (std::make_unique<BrowseImpl> (serviceType, std::move (callback)));
}

std::unique_ptr<MdnsRequest> startMdnsResolve (const std::string& instanceName, MdnsResolveCallback callback)
{
    if (! callback || ! encodeDnsName (instanceName))
        return nullptr;

    auto impl = std::make_unique<ResolveImpl> (instanceName, std::move (callback));
    // Set before startRequest(), whose new thread reads it straight away.
    impl->timeLimitMs = resolveTimeLimitMs;
    return startRequest (std::move (impl));
}

} // namespace korvalin
