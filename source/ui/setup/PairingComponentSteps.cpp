/*
 * Carries the bridge setup through its steps: find a bridge, pair with it, load its entertainment
 * areas, save the choice and connect. Each network step starts a worker, which posts its result
 * back to a handler here: startDiscover leads to onDiscovered, startPair to onPairProgress and
 * onPairResult, startFetchAreas to onAreasLoaded. A successful pairing goes straight on to loading
 * the areas. The panel stays busy from the start of a step until its last handler has run, which
 * turns away a second discovery or pairing meanwhile. saveAndConnect has no worker and uses what
 * the earlier steps stored.
 */
#include "ui/setup/PairingComponent.h"

#include "engine/bridge/BridgeRequests.h"
#include "engine/discovery/BridgeDiscovery.h"
#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "records/text/TextReading.h"
#include "ui/panels/PanelWorkers.h"
#include "ui/setup/PairingAttempts.h"

#include <algorithm>

// The bridge setup's network steps and saving. Workers get copies of what they need and a weak pointer
// to the panel, which only the message thread dereferences, in the calls they post.

namespace korvalin
{

namespace
{
    constexpr int maxManualChannels = 64;
    constexpr const char* selectAreaHint = "Select an area (or fill in the manual id + channel count).";

    using PanelPointer = juce::Component::SafePointer<PairingComponent>;
}

void PairingComponent::startDiscover()
{
    if (busy)
        return;

    setBusy (true);
    setHint ("Searching the local network (SSDP)...", false);

    const PanelPointer panel (this);

    const bool started = PanelWorkers::launch ([panel]
    {
        auto bridges = discoverBridges();

        PanelWorkers::post ([panel, bridges = std::move (bridges)]
        {
            if (auto* p = panel.getComponent())
                p->onDiscovered (bridges);
        });
    });

    // Without a worker no result would ever arrive, so the handler is called here with an empty
    // list; it is what ends the busy state.
    if (! started)
        onDiscovered ({});
}

void PairingComponent::onDiscovered (const std::vector<BridgeInfo>& bridges)
{
    setBusy (false);

    if (bridges.empty())
    {
        setHint ("No bridge found on the LAN - type the IP, then Pair.", false);
        return;
    }

    // When several bridges answer, the first one is taken, replacing what the field held.
    const auto& first = bridges.front().ip;
    ipEditor.setText (first, false);
    setHint ("Found bridge at " + first + " - now press the button + Pair.", false);
}

void PairingComponent::startPair()
{
    if (busy)
        return;

    const auto ip = ipEditor.getText().trim();

    if (ip.isEmpty())
    {
        setHint ("Discover or enter the bridge IP first.", false);
        return;
    }

    setBusy (true);
    statusLabel.setText ("waiting for link button...", juce::dontSendNotification);

    const PanelPointer panel (this);
    // The worker may not look into the panel pointer, so it shares ownership of this flag, which
    // stays valid after the panel is deleted.
    const auto panelAlive = alive;

    const bool started = PanelWorkers::launch ([panel, panelAlive, ip]
    {
        // The callbacks refer to the worker's own captures, so they must not outlive this call.
        // The posted calls run later on the message thread and therefore copy the pointer and the
        // values.
        runPairingAttempts (ip, PairingSchedule {},
            [&panelAlive] { return panelAlive->load() && ! PanelWorkers::isShuttingDown(); },
            [&panel] (int secondsLeft)
            {
                PanelWorkers::post ([panel, secondsLeft]
                {
                    if (auto* p = panel.getComponent())
                        p->onPairProgress (secondsLeft);
                });
            },
            [&panel] (const PairResult& result)
            {
                PanelWorkers::post ([panel, result]
                {
                    if (auto* p = panel.getComponent())
                        p->onPairResult (result);
                });
            });
    });

    if (! started)
        onPairResult ({ false, {}, {}, "no thread could be started" });
}

void PairingComponent::onPairProgress (int secondsLeft)
{
    setHint ("PRESS the round button on top of your Hue Bridge NOW  -  " + juce::String (secondsLeft) + "s", true);
}

void PairingComponent::onPairResult (const PairResult& result)
{
    if (! result.ok)
    {
        setBusy (false);
        statusLabel.setText ("not paired", juce::dontSendNotification);
        setHint ("Pairing failed: " + result.error, false);
        return;
    }

    // Busy stays set here: loading the areas belongs to the same run, and onAreasLoaded clears it.
    // A busy check in startFetchAreas would therefore block this path.
    username = result.username;
    clientKey = result.clientKey;
    statusLabel.setText ("[OK] paired - credentials obtained", juce::dontSendNotification);
    setHint ("Paired [OK]  loading entertainment areas...", false);
    startFetchAreas();
}

void PairingComponent::startFetchAreas()
{
    const auto ip = ipEditor.getText().trim();
    const PanelPointer panel (this);

    const bool started = PanelWorkers::launch ([panel, ip, applicationKey = username]
    {
        auto list = fetchEntertainmentAreas (ip, applicationKey, &PanelWorkers::getShutdownSignal());

        PanelWorkers::post ([panel, list = std::move (list)]
        {
            if (auto* p = panel.getComponent())
                p->onAreasLoaded (list);
        });
    });

    if (! started)
        onAreasLoaded ({});
}

void PairingComponent::onAreasLoaded (const std::vector<EntertainmentArea>& list)
{
    setBusy (false);
    areas = list;
    areaCombo.clear (juce::dontSendNotification);

    if (areas.empty())
    {
        setManualMode (true);
        setHint ("No entertainment area found. Create one in the Philips Hue app (Entertainment), or enter it manually.", false);
        return;
    }

    // An id already in the manual field picks the matching area; without a match item 1 stays
    // selected.
    const auto wanted = configIdEditor.getText().trim();
    int selected = 1;

    for (size_t i = 0; i < areas.size(); ++i)
    {
        const auto& area = areas[i];
        // Item ids run one ahead of the index, since a combo box uses id 0 for no selection;
        // saveAndConnect subtracts the one again.
        const int itemId = static_cast<int> (i) + 1;
        areaCombo.addItem (area.name + "  (" + juce::String (area.channelIds.size()) + " ch)", itemId);

        if (wanted.isNotEmpty() && area.id == wanted)
            selected = itemId;
    }

    areaCombo.setSelectedId (selected, juce::dontSendNotification);
    setManualMode (false);
    setHint ("Areas loaded [OK]  pick one, then Save & Connect.", false);
}

void PairingComponent::saveAndConnect()
{
    const auto ip = ipEditor.getText().trim();

    if (ip.isEmpty() || username.isEmpty() || clientKey.isEmpty())
    {
        setHint ("Pair first (need bridge IP + credentials).", false);
        return;
    }

    juce::String configurationId;
    juce::Array<int> channelIds;
    const int selectedItem = areaCombo.getSelectedId();

    // No selection gives id 0, which falls through to the typed fields just as manual mode does.
    if (! manualMode && selectedItem >= 1 && static_cast<size_t> (selectedItem) <= areas.size())
    {
        const auto& area = areas[static_cast<size_t> (selectedItem - 1)];
        configurationId = area.id;

        for (const auto id : area.channelIds)
            channelIds.add (static_cast<int> (id));
    }
    else
    {
        configurationId = configIdEditor.getText().trim();
        // A count of 3 gives the ids 0, 1 and 2, and 200 stops at 63; zero or less gives none and
        // ends at the check below.
        const int count = std::min (readLeadingInteger (channelCountEditor.getText().trim()), maxManualChannels);

        for (int i = 0; i < count; ++i)
            channelIds.add (i);
    }

    if (configurationId.isEmpty() || channelIds.isEmpty())
    {
        setHint (selectAreaHint, false);
        return;
    }

    // The connection is made from what is saved, so a failed write ends here without trying to
    // connect.
    if (const auto written = writeBridgeFile (ip, username, clientKey, configurationId, channelIds); written.failed())
    {
        setHint (written.getErrorMessage(), false);
        return;
    }

    const bool streaming = processor.connectFromSavedBridge();
    setHint (streaming ? "Saved [OK]  streaming to the bridge." : "Saved - but the stream did not start (check the values).", false);
}

} // namespace korvalin
