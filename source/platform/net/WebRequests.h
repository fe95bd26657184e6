#pragma once

namespace korvalin
{

/** True when the framework's URL streams can be used here. On Linux they speak HTTP(S) through libcurl,
    which the framework loads on first use; without it a stream cannot be made at all, so callers ask
    first. The answer is looked up once. */
bool areWebRequestsAvailable();

} // namespace korvalin
