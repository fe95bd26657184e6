#pragma once

#include "records/BandConfig.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace korvalin::test
{

/** The stored text of a layout whose bands carry the default names, one band between each two neighbouring
    `edges` as the text writes them: { "20", "60", "250" } gives "2;20,60,<name 0>;60,250,<name 1>". Tests
    build it here so that only the records test that pins the six names knows them. */
inline juce::String getDefaultNamedLayoutText (std::initializer_list<const char*> edges)
{
    const std::vector<juce::String> edgeTexts (edges.begin(), edges.end());
    const auto bandCount = static_cast<int> (edgeTexts.size()) - 1;
    auto text = juce::String (bandCount);

    for (int band = 0; band < bandCount; ++band)
    {
        const auto place = static_cast<size_t> (band);
        text << ";" << edgeTexts[place] << "," << edgeTexts[place + 1] << "," << getDefaultBandName (band);
    }

    return text;
}

} // namespace korvalin::test
