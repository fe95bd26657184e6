/*
 * Queues analysis frames from the audio thread to the bus thread without locks: the FIFO hands out
 * indices into a preallocated array, and each side copies one frame.
 */
#include "engine/bus/InstanceSlot.h"

namespace korvalin
{

InstanceSlot::InstanceSlot (int slotId)
    : id (slotId),
      frameStorage (new AnalysisFrame[fifoSize])
{
    for (auto& effect : bandEffect)
        effect.store (0, std::memory_order_relaxed);
}

bool InstanceSlot::pushFrame (const AnalysisFrame& frame) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    frameFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return false;

    // The single free place lies in either of the two index ranges.
    frameStorage[size1 > 0 ? start1 : start2] = frame;
    // Publishes the frame, so it must follow the copy.
    frameFifo.finishedWrite (1);
    return true;
}

bool InstanceSlot::popFrame (AnalysisFrame& frame) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    frameFifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return false;

    frame = frameStorage[size1 > 0 ? start1 : start2];
    frameFifo.finishedRead (1);
    return true;
}

} // namespace korvalin
