#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace korvalin
{

/** Per-user protection of small secrets, so that a copied file cannot be read by another account.

    The bytes are sealed with AES-256-GCM under a random key that is created once per user and kept in
    a file only that user can read (see getUserProtectionKeyFile). The sealed form is the 12-byte nonce,
    the ciphertext and the 16-byte tag, in that order.

    A key file that cannot serve by what it is (not a regular file of the key's size, not the user's own, open
    to others) is renamed to "user.key.damaged-" + random digits and a new key is made; what was sealed before
    then no longer opens. A key file that merely cannot be read at the moment (no free descriptor, no memory,
    an I/O error) fails that one operation and stays as it is.
*/
bool protectForCurrentUser (const void* data, size_t size, juce::MemoryBlock& sealed);

/** Opens bytes sealed by protectForCurrentUser; false (and an empty result) when the user has no key,
    or the bytes are malformed or fail authentication. Never creates a key. */
bool unprotectForCurrentUser (const void* data, size_t size, juce::MemoryBlock& clear);

/** The per-user key file: ".korvalin-sync/user.key" in the user's data folder, outside the product folder. */
juce::File getUserProtectionKeyFile();

} // namespace korvalin
