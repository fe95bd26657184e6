/*
 * Alters finished light records in place with three effects: a roaming bright spot, an automatic
 * strobe and a drop flash. Their progress lives in the slot and moves by a fixed step per call, so
 * speeds depend on the tick rate. updateAutoStrobe sets the strobe level that applyAutoStrobe only
 * reads, so it has to run first for a tick's change to show in that tick.
 */
#include "engine/bus/InstanceLightOptions.h"

#include "engine/render/SixteenBitLevel.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    // The difference is a signed int, so moving downward works too: from 20000 to 10000 by 0.25
    // gives 17500.
    uint16_t moveToward (uint16_t from, uint16_t to, float amount) noexcept
    {
        return static_cast<uint16_t> (static_cast<float> (to - from) * amount + static_cast<float> (from));
    }
}

void applyCalmRoaming (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, LightRecord* lights, int count) noexcept
{
    const bool calm = frame.section == Calm || frame.section == Breakdown;

    if (! enabled || ! calm || frame.silent || count <= 1)
        return;

    const auto n = static_cast<float> (count);
    slot.roamPosition = std::fmod (slot.roamPosition + 0.002f, n);

    for (int i = 0; i < count; ++i)
    {
        auto& light = lights[i];

        // The spot adds light of its own, so a dark light is skipped to keep it dark.
        if (light.brightness == 0)
            continue;

        auto d = std::abs (static_cast<float> (i) - slot.roamPosition);
        // The lights form a ring: with 10 lights and the spot at 1, light 9 is min(10 - 8, 8) = 2
        // away.
        d = std::min (n - d, d);
        const auto g = std::exp (-d * d / 1.125f);
        // A light at half brightness rises to 0.62 under the spot and falls to about 0.11 far from
        // it.
        const auto v = static_cast<float> (light.brightness) / 65535.0f * (0.22f + 0.78f * g) + 0.12f * g;
        light.brightness = toSixteenBit (v);
    }
}

void updateAutoStrobe (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, float threshold) noexcept
{
    const bool active = enabled && ! frame.silent && (frame.section == Building || frame.section == Sustained);
    // Once armed, the threshold drops, for example from 0.8 to 0.72, so an intensity hovering
    // around it does not switch the strobe on and off.
    const auto armedThreshold = threshold - (slot.strobeArmed ? 0.08f : 0.0f);
    float target = 0.0f;

    if (active && frame.sectionIntensity >= armedThreshold)
    {
        slot.strobeArmed = true;
        slot.strobeHold = 0.8f;
        target = 1.0f;
    }
    else if (slot.strobeHold > 0.0f)
    {
        // The hold of 0.8 lasts about 40 ticks at full target, even if the section has changed
        // meanwhile.
        slot.strobeHold -= 0.02f;
        target = slot.strobeArmed ? 1.0f : 0.0f;
    }
    else
    {
        slot.strobeArmed = false;
        target = 0.0f;
    }

    // Rises by a quarter of the gap per tick (0, 0.25, 0.44) but falls by only 6 % of it.
    slot.strobeLevel += (target - slot.strobeLevel) * (target > slot.strobeLevel ? 0.25f : 0.06f);
}

void applyAutoStrobe (const InstanceSlot& slot, const AnalysisFrame& frame, float masterBrightness,
                      LightRecord* lights, int count) noexcept
{
    const auto s = slot.strobeLevel;

    if (s <= 0.01f || count < 1)
        return;

    const int flashesPerBeat = frame.bpm < 105.0 ? 4 : 2;
    const double position = flashesPerBeat * frame.beatPosition;
    const auto flash = static_cast<int> (std::floor (position));
    const auto fraction = position - flash;
    // The first flash of every fourth beat is the accent: longer, and at full level on all lights.
    const bool accent = flash % (4 * flashesPerBeat) == 0;
    const double duty = accent ? 0.34 : 0.22;
    // The second remainder handles a negative flash number: -1 with 5 lights gives light 4.
    const int lead = ((flash % count) + count) % count;

    for (int j = 0; j < count; ++j)
    {
        auto& light = lights[j];

        if (fraction < duty)
        {
            light.x = moveToward (light.x, flashWhiteX, s);
            light.y = moveToward (light.y, flashWhiteY, s);
            const auto level = (accent || j == lead) ? 1.0f : 0.62f;
            light.brightness = std::max (light.brightness, toSixteenBit (level * masterBrightness * s));
        }
        else
        {
            // At full strobe level 12 % of the brightness remains.
            light.brightness = static_cast<uint16_t> (static_cast<float> (light.brightness) * (1.0f - 0.88f * s));
        }
    }
}

void applyDropFlash (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, LightRecord* lights, int count) noexcept
{
    if (slot.dropFlashLevel <= 0.0f)
        return;

    if (enabled)
    {
        const auto a = slot.dropFlashLevel * slot.dropFlashLevel;

        for (int j = 0; j < count; ++j)
        {
            auto& light = lights[j];
            light.x = moveToward (light.x, flashWhiteX, a);
            light.y = moveToward (light.y, flashWhiteY, a);
            light.brightness = std::max (light.brightness, static_cast<uint16_t> (a * 65535.0f));
        }
    }

    // Outside `enabled`, so a flash runs out unseen and does not appear late when the option is
    // turned on. At 120 bpm each call takes off 0.02 / 0.5 = 0.04, 25 calls in all.
    const auto beatSeconds = 60.0 / std::clamp (frame.bpm, 60.0, 200.0);
    const auto fade = 0.02 / std::max (0.2, beatSeconds);
    slot.dropFlashLevel = static_cast<float> (std::max (0.0, static_cast<double> (slot.dropFlashLevel) - fade));
}

} // namespace korvalin
