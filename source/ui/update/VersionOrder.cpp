#include "ui/update/VersionOrder.h"

namespace korvalin
{

bool isLaterVersion (const juce::String& candidate, const juce::String& current)
{
    auto a = candidate.getCharPointer();
    auto b = current.getCharPointer();

    for (;;)
    {
        const juce::juce_wchar x = a.getAndAdvance();
        const juce::juce_wchar y = b.getAndAdvance();

        if (x != y)
            return x > y;   // the text that has ended reads as 0 and so is the smaller

        if (x == 0)
            return false;
    }
}

} // namespace korvalin
