/*
 * Picks the certificate text: the file named by the environment variable, or the built-in resource
 * when that is unset or empty.
 */
#include "engine/bridge/BridgeTrustAnchor.h"

#include "KorvalinResources.h"

namespace korvalin
{

juce::String getBridgeTrustAnchor()
{
    const auto overrideFile = juce::SystemStats::getEnvironmentVariable (bridgeTrustAnchorVariable, {});

    if (overrideFile.isNotEmpty())
    {
        // A relative name starts from the working directory; an absolute path is kept.
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (overrideFile));
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    return juce::String::fromUTF8 (KorvalinResources::huebridgerootca_pem, KorvalinResources::huebridgerootca_pemSize);
}

} // namespace korvalin
