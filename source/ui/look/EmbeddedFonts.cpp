/*
 * Builds typefaces from font data compiled into the program and picks one of them by numeric
 * weight. Each face is held in its own function-local static, and getEmbeddedTypeface touches all
 * three before it chooses. makeFont goes through that function, so every font it returns shares
 * those faces instead of loading the data again.
 */
#include "ui/look/EmbeddedFonts.h"

#include <KorvalinResources.h>

namespace korvalin
{

namespace
{
    juce::Typeface::Ptr createFace (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    }

    // One function-local static per face: each is created exactly once, thread-safely, in this order.
    const juce::Typeface::Ptr& regularFace()
    {
        static const juce::Typeface::Ptr face = createFace (KorvalinResources::SpaceGroteskRegular_ttf,
                                                            KorvalinResources::SpaceGroteskRegular_ttfSize);
        return face;
    }

    const juce::Typeface::Ptr& mediumFace()
    {
        static const juce::Typeface::Ptr face = createFace (KorvalinResources::SpaceGroteskMedium_ttf,
                                                            KorvalinResources::SpaceGroteskMedium_ttfSize);
        return face;
    }

    const juce::Typeface::Ptr& boldFace()
    {
        static const juce::Typeface::Ptr face = createFace (KorvalinResources::SpaceGroteskBold_ttf,
                                                            KorvalinResources::SpaceGroteskBold_ttfSize);
        return face;
    }
} // namespace

juce::Typeface::Ptr getEmbeddedTypeface (int weight)
{
    // All three accessors run before the choice, which fixes the creation order whatever weight is
    // asked for first. Returning early would leave a face uncreated until its own weight was
    // requested.
    const auto& regular = regularFace();
    const auto& medium = mediumFace();
    const auto& bold = boldFace();

    if (weight >= Bold)
        return bold;

    if (weight == Medium)
        return medium;

    return regular;
}

juce::Font makeFont (float height, int weight)
{
    return juce::Font (juce::FontOptions {}.withTypeface (getEmbeddedTypeface (weight)).withHeight (height));
}

} // namespace korvalin
