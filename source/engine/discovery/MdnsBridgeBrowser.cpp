#include "engine/discovery/MdnsBridgeBrowser.h"

#include "engine/discovery/UsableBridgeAddress.h"
#include "platform/net/DiscoveryCancellation.h"

#include <algorithm>

namespace korvalin
{

namespace
{
constexpr const char* bridgeServiceType = "_hue._tcp.local";
constexpr int browseTimeMs = 2500;
constexpr int resolveWaitMs = 1200;

// A home has one bridge or a few; a network announcing more names than this cannot stretch the
// search: resolving stops after this many names or this long, whichever comes first.
constexpr size_t maxResolvedInstances = 8;
constexpr int resolvePhaseLimitMs = 4 * resolveWaitMs;
} // namespace

void addMdnsAddress (MdnsBrowseContext& context, const std::array<uint8_t, 4>& address)
{
    // The setup panel takes the first address listed: none may be one no bridge can have.
    if (! isUsableBridgeAddress (address))
        return;

    const auto text = std::to_string (address[0]) + "." + std::to_string (address[1]) + "."
                    + std::to_string (address[2]) + "." + std::to_string (address[3]);

    const std::lock_guard<std::mutex> lock (context.mutex);
    context.addresses.insert (text);
}

void onMdnsBrowseRecord (MdnsStatus status, MdnsBrowseContext* context, std::unique_ptr<MdnsRecordList> records)
{
    if (status != MdnsStatus::success || context == nullptr || records == nullptr)
        return;

    for (const auto& record : *records)
    {
        if (record.type == DnsType::ptr && ! record.target.empty())
        {
            const std::lock_guard<std::mutex> lock (context->mutex);
            context->instanceNames.push_back (record.target);
        }
        else if (record.type == DnsType::a)
        {
            addMdnsAddress (*context, record.ipv4);
        }
    }
}

void onMdnsResolved (MdnsStatus status, MdnsResolveContext* context, std::unique_ptr<MdnsServiceInstance> instance)
{
    if (instance != nullptr && status == MdnsStatus::success && context != nullptr
        && context->browseContext != nullptr && instance->hasIpv4Address)
        addMdnsAddress (*context->browseContext, instance->ipv4Address);

    instance.reset();

    if (context != nullptr && context->resolved != nullptr)
        context->resolved->signal();
}

std::vector<juce::String> browseMdnsBridges()
{
    MdnsBrowseContext context;

    // The browse and every resolve are cancelled (their threads joined) before the contexts they
    // point to go out of scope, so no callback can reach a freed context.
    if (auto browse = startMdnsBrowse (bridgeServiceType,
                                       [&context] (MdnsStatus status, std::unique_ptr<MdnsRecordList> records)
                                       { onMdnsBrowseRecord (status, &context, std::move (records)); }))
    {
        DiscoveryCancellation::sleep (browseTimeMs);
        browse->cancel();
    }

    std::vector<std::string> names;
    {
        const std::lock_guard<std::mutex> lock (context.mutex);
        names = context.instanceNames;
    }

    std::vector<std::string> resolvedNames;
    const auto resolvingEnds = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (resolvePhaseLimitMs);

    for (const auto& name : names)
    {
        if (std::find (resolvedNames.begin(), resolvedNames.end(), name) != resolvedNames.end())
            continue;

        // (Unsigned differences stay right when the counter wraps.)
        const auto leftMs = static_cast<int> (resolvingEnds - juce::Time::getMillisecondCounter());

        if (resolvedNames.size() >= maxResolvedInstances || leftMs <= 0 || DiscoveryCancellation::isCancelled())
            break;

        resolvedNames.push_back (name);

        juce::WaitableEvent resolved (true);
        MdnsResolveContext resolveContext { &context, &resolved };

        if (auto resolve = startMdnsResolve (name,
                                             [&resolveContext] (MdnsStatus status, std::unique_ptr<MdnsServiceInstance> instance)
                                             { onMdnsResolved (status, &resolveContext, std::move (instance)); }))
        {
            DiscoveryCancellation::wait (resolved, std::min (resolveWaitMs, leftMs));
            resolve->cancel();
        }
    }

    std::vector<juce::String> result;
    const std::lock_guard<std::mutex> lock (context.mutex);

    for (const auto& address : context.addresses)
        result.push_back (juce::String (address));

    return result;
}

} // namespace korvalin
