/*
 * Plays the part of multicast DNS responder for tests: a background thread reads queries from the
 * group, records them and answers by unicast from a fixed list of services. The constructor binds
 * the sockets and starts the thread, and the destructor stops and joins it. The recorded queries
 * are shared with the test's thread and guarded by the mutex. The behaviour switches are atomics
 * read afresh for each query, so a test can flip them while the thread runs.
 */
#include "support/FakeMdnsResponder.h"

#include "platform/net/DnsMessageParser.h"
#include "platform/net/DnsName.h"
#include "support/DnsResponseWriter.h"

namespace korvalin::test
{

namespace
{
using Section = DnsResponseWriter::Section;
}

FakeMdnsResponder::FakeMdnsResponder (std::vector<FakeMdnsService> s) : services (std::move (s))
{
    // The steps run in this order and stop at the first failure, since a socket must be bound
    // before it joins the group. Port 0 lets the system choose a free port for the second socket.
    // The thread starts last, when the services and sockets it uses are ready.
    listening = socket.bindToPort (5353) && socket.joinMulticast ("224.0.0.251") && otherPortSocket.bindToPort (0);

    if (listening)
        thread = std::thread ([this] { run(); });
}

FakeMdnsResponder::~FakeMdnsResponder()
{
    // Must be set before the join, or the loop in run() would not end. The loop wakes at least
    // every 20 ms, so the join is short.
    stopping = true;

    // The thread was not started if binding failed, and joining such a thread would throw.
    if (thread.joinable())
        thread.join();
}

int FakeMdnsResponder::countQuestions (uint16_t type, const std::string& name) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    int count = 0;

    // Matching questions are counted, so a query that holds the same question twice adds two.
    for (const auto& query : queries)
        for (const auto& question : query.questions)
            if (question.type == type && dnsNamesEqual (question.name, name))
                ++count;

    return count;
}

int FakeMdnsResponder::queryCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return static_cast<int> (queries.size());
}

void FakeMdnsResponder::run()
{
    // 9000 bytes is the largest packet multicast DNS allows, so a conforming query is not cut
    // short.
    std::vector<uint8_t> buffer (9000);

    while (! stopping)
    {
        // The short timeout lets the loop look at the stop flag again when no traffic arrives.
        if (socket.waitUntilReady (true, 20) != 1)
            continue;

        juce::String ip;
        int port = 0;
        // The false argument makes the read return with one datagram instead of waiting for a full
        // buffer. The sender's address and port are kept as the target of the answer.
        const int length = socket.read (buffer.data(), static_cast<int> (buffer.size()), false, ip, port);

        if (length <= 0)
            continue;

        const auto query = parseDnsMessage (buffer.data(), static_cast<size_t> (length));

        // Responses also travel on the group, so they are dropped here along with datagrams that
        // do not parse.
        if (! query || query->isResponse())
            continue;

        {
            // Recorded before answering, so a client that already has its answer finds its query
            // counted. The scope releases the mutex before any sending.
            const std::lock_guard<std::mutex> lock (mutex);
            queries.push_back (*query);
        }

        if (! silent)
            answer (*query, ip, port);
    }
}

// Collects the records for all questions and all services into one response with the query's id,
// and sends nothing when no question matched.
void FakeMdnsResponder::answer (const DnsMessage& query, const juce::String& ip, int port)
{
    DnsResponseWriter response (query.id);
    bool anything = false;

    // Legacy unicast answers repeat the questions.
    for (const auto& question : query.questions)
        response.addQuestion (question.name, question.type);

    auto addAddresses = [&] (const FakeMdnsService& s, Section section)
    {
        for (const auto& address : s.addresses)
            response.addA (section, s.hostName, address);
    };

    auto addTxt = [&] (const FakeMdnsService& s, Section section)
    {
        if (! s.bridgeId.empty())
            response.addTxt (section, s.instanceName, { "bridgeid=" + s.bridgeId, "modelid=BSB002" });
    };

    for (const auto& question : query.questions)
    {
        // Services may share a type: with two of the same type, one browse question yields two PTR
        // answers.
        for (const auto& s : services)
        {
            if (question.type == DnsType::ptr && dnsNamesEqual (question.name, s.serviceType))
            {
                anything = true;
                response.addPtr (Section::answer, s.serviceType, s.instanceName);

                // Without these extra records the client has to ask for SRV, TXT and A itself.
                if (s.addressesWithBrowse)
                {
                    response.addSrv (Section::additional, s.instanceName, s.port, s.hostName);
                    addTxt (s, Section::additional);
                    addAddresses (s, Section::additional);
                }
            }
            else if (question.type == DnsType::srv && dnsNamesEqual (question.name, s.instanceName))
            {
                anything = true;
                response.addSrv (Section::answer, s.instanceName, s.port, s.hostName);

                if (s.addressesWithService)
                    addAddresses (s, Section::additional);
            }
            else if (question.type == DnsType::txt && dnsNamesEqual (question.name, s.instanceName))
            {
                // Set even if the service has no bridge id. The response then goes out with the
                // question and no TXT record.
                anything = true;
                addTxt (s, Section::answer);
            }
            else if (question.type == DnsType::a && dnsNamesEqual (question.name, s.hostName))
            {
                anything = true;
                addAddresses (s, Section::answer);
            }
        }
    }

    if (! anything)
        return;

    const auto bytes = response.bytes();

    if (junkFirst)
    {
        // In the three longer datagrams 0x84 marks an authoritative response, so they look like
        // answers up to the broken part. The header takes 12 bytes, so the name starts at offset
        // 12 and a pointer to 12 leads back to itself. Offset 200 lies far beyond that datagram's
        // 18 bytes.
        const std::vector<std::vector<uint8_t>> junk {
            { 0x00 },                                                              // shorter than a header
            { 0, 0, 0x84, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0 },                        // 65535 answers, none there
            { 0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0xc0, 12, 0, 1, 0, 1 },        // a name pointing at itself
            { 0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0xc0, 200, 0, 1, 0, 1 },       // a pointer past the end
        };

        // Sent from port 5353 whatever the other switch says, and ahead of the real answer, so the
        // client has to get past the junk to find it.
        for (const auto& datagram : junk)
            socket.write (ip, port, datagram.data(), static_cast<int> (datagram.size()));
    }

    auto& sender = otherPort ? otherPortSocket : socket;
    sender.write (ip, port, bytes.data(), static_cast<int> (bytes.size()));
}

} // namespace korvalin::test
