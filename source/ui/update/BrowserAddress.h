#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** True when address may be handed to the web browser although it came from outside the program: an
    absolute http or https address with a host, written only in the characters an address may hold
    and without '$'. Anything else (file:, javascript:, another scheme, relative or blank text) is refused,
    and so are quotes, spaces, backslashes and '$', which the system's way of starting the browser passes
    through a shell. */
bool isBrowsableWebAddress (const juce::String& address);

} // namespace korvalin
