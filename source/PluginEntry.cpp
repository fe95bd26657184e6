/*
 * Hands the host a new processor, which the caller then owns.
 */
#include "processor/KorvalinSyncProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new korvalin::KorvalinSyncProcessor();
}
