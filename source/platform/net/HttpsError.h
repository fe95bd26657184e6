#pragma once

namespace korvalin
{

/** Error numbers of the HTTPS layer: the numbers the Windows HTTP services give the same failures,
    so that texts built from them keep one meaning on every platform. */
namespace HttpsError
{
    constexpr int none = 0;
    constexpr int timeout = 12002;
    constexpr int internalError = 12004;
    constexpr int invalidUrl = 12005;
    constexpr int operationCancelled = 12017;
    constexpr int nameNotResolved = 12007;
    constexpr int incorrectHandleState = 12019;
    constexpr int cannotConnect = 12029;
    constexpr int connectionError = 12030;
    constexpr int invalidServerResponse = 12152;
    constexpr int invalidHeader = 12153;
    constexpr int secureFailure = 12175;
}

} // namespace korvalin
