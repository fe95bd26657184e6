#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace korvalin
{

/** What the update service answered: the newest version and the page to fetch it from (may be empty). */
struct UpdateReply
{
    juce::String version;
    juce::String url;
};

/** The reply in a response body: a JSON object whose "version" converts to a non-empty text that can show
    as one short line (isShowableVersion), and whose "url" (when present) is kept as text too. Nothing when
    the body is not JSON, not an object, or has no usable "version". An object or array in either member
    counts as no text, since its text form says nothing. */
std::optional<UpdateReply> parseUpdateReply (const juce::String& body);

} // namespace korvalin
