#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFileReading.h"
#include "processor/files/SavedBridgeSettings.h"

namespace korvalin
{

bool KorvalinSyncProcessor::connectFromSavedBridge()
{
    // A missing file reads as an empty object, whose settings are not valid.
    const auto settings = readSavedBridgeSettings (readBridgeFileObject (getBridgeFile()));

    if (! settings.isValid())
        return false;

    bus->setBridgeSettings (settings);
    bus->startStream();
    return bus->isStreaming();
}

} // namespace korvalin
