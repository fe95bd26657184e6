#include "ui/update/BrowserAddress.h"

namespace korvalin
{

namespace
{
    // The characters of an address (RFC 3986: unreserved, reserved and '%'), less '$'.
    constexpr const char* addressCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "-._~:/?#[]@!&'()*+,;=%";
}

bool isBrowsableWebAddress (const juce::String& address)
{
    if (address.isEmpty() || ! address.containsOnly (addressCharacters))
        return false;

    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false);

    if (! scheme.equalsIgnoreCase ("http") && ! scheme.equalsIgnoreCase ("https"))
        return false;

    // The host runs from after "//" (past any user information) to the first '/', '?' or '#'.
    const auto afterScheme = address.fromFirstOccurrenceOf ("://", false, false);
    const int authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
    const auto host = authority.fromLastOccurrenceOf ("@", false, false);

    return host.isNotEmpty() && ! host.startsWithChar (':');
}

} // namespace korvalin
