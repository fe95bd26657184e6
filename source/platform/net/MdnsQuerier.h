#pragma once

#include "platform/net/DnsMessage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin
{

/** How an mDNS browse or resolve callback was reached. */
enum class MdnsStatus
{
    success,     // records or an instance are delivered
    cancelled,   // the request was cancelled before it completed; nothing is delivered
    timedOut     // a resolve got no complete answer in time; nothing is delivered
};

/** The PTR, SRV, TXT and A records of one answer to a browse. */
using MdnsRecordList = std::vector<DnsRecord>;

/** A resolved service instance. */
struct MdnsServiceInstance
{
    std::string instanceName;
    std::string hostName;
    uint16_t port = 0;
    bool hasIpv4Address = false;
    std::array<uint8_t, 4> ipv4Address {};   // octets in network order
    std::vector<std::string> texts;          // the TXT strings, when the answer held them
};

/** Called on the request's own thread; the callee owns what it is given. */
using MdnsBrowseCallback  = std::function<void (MdnsStatus, std::unique_ptr<MdnsRecordList>)>;
using MdnsResolveCallback = std::function<void (MdnsStatus, std::unique_ptr<MdnsServiceInstance>)>;

/** A browse or resolve under way: a multicast DNS querier (one-shot queries from an ephemeral
    port to 224.0.0.251:5353 on every multicast interface, repeated at growing intervals) on a
    thread of its own, which also runs the callback.

    cancel() returns only when that thread has ended, so after it (or after the destructor) no
    callback can run any more and whatever the callback refers to may be freed. It must not be
    called from inside the callback.
*/
class MdnsRequest
{
public:
    ~MdnsRequest();

    /** Stops the request. A request that has not yet completed delivers one last callback with
        MdnsStatus::cancelled before this returns; later calls do nothing.
    */
    void cancel();

    struct Impl;
    explicit MdnsRequest (std::unique_ptr<Impl>);

private:
    std::unique_ptr<Impl> impl;

    MdnsRequest (const MdnsRequest&) = delete;
    MdnsRequest& operator= (const MdnsRequest&) = delete;
};

/** Starts browsing for a service type such as "_hue._tcp.local". Each answer delivers its
    records (PTR records of that service type, with the SRV, TXT and A records that came with
    them) until the request is cancelled. Gives nothing when the request could not be started
    (no socket, or not a valid name).
*/
std::unique_ptr<MdnsRequest> startMdnsBrowse (const std::string& serviceType, MdnsBrowseCallback callback);

/** Starts resolving a service instance name to its host, port and IPv4 address. Delivers one
    callback: the instance, or MdnsStatus::timedOut after 5 seconds without a full answer, or
    MdnsStatus::cancelled. Gives nothing when the request could not be started.
*/
std::unique_ptr<MdnsRequest> startMdnsResolve (const std::string& instanceName, MdnsResolveCallback callback);

} // namespace korvalin
