#include "DtlsStreamer.h"

#include <atomic>

namespace korvalin
{

// No session can be made yet: start refuses, so nothing ever pretends to stream.
struct DtlsStreamer::Impl
{
    std::atomic<bool> connected { false };
};

DtlsStreamer::DtlsStreamer() : impl (std::make_unique<Impl>()) {}
DtlsStreamer::~DtlsStreamer() { stop(); }

bool DtlsStreamer::start (const BridgeSettings&) { stop(); return false; }
void DtlsStreamer::stop() {}
void DtlsStreamer::post (const juce::MemoryBlock&) {}
bool DtlsStreamer::isConnected() const noexcept { return impl->connected.load(); }

} // namespace korvalin
