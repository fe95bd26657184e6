#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Writes the bridge file: the five members in their fixed order, both credentials protected, in the
    framework's multi-line JSON form with CR LF line ends and no byte-order mark, through a temporary file
    that then replaces the old one. Succeeds when the file now holds exactly these values. Bytes that the
    readers would not read back as these values (longer than BridgeFileLimits::maxBytes, or holding
    characters their repair replaces) are never written, so a file that once held the credentials keeps
    them. On failure the previous file, if any, is unchanged and the message is one line for the user that
    says why. The caller checks the values beforehand. */
juce::Result writeBridgeFile (const juce::String& bridgeIp, const juce::String& username, const juce::String& clientKey,
                              const juce::String& entertainmentConfigId, const juce::Array<int>& channelIds);

/** The stored form of a credential: protected for the current user and marked so that no clear-text
    application key or hexadecimal client key can be taken for it. Empty when protection is unavailable. */
juce::String protectCredential (const juce::String& clearText);

/** The clear text of a stored credential: a protected value is opened (empty when that fails, for example
    in a file copied from another account); any other value is a clear-text credential and returned as is. */
juce::String readCredential (const juce::String& storedText);

} // namespace korvalin
