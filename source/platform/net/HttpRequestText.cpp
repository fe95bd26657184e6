/*
 * Checks the caller's parts of an HTTP/1.1 request and joins them into its bytes. writeHttpRequest
 * runs none of the three checks itself, so method, path and header block have to pass them before
 * they reach it; host and userAgent are written as given.
 */
#include "platform/net/HttpRequestText.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    bool isVisibleAscii (juce::juce_wchar c) noexcept { return c > 0x20 && c < 0x7f; }
}

bool isHttpToken (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto c : text)
        if (! isVisibleAscii (c) || juce::String ("()<>@,;:\\\"/[]?={}").containsChar (c))
            return false;

    return true;
}

bool isUsablePath (const juce::String& path)
{
    if (! path.startsWithChar ('/'))
        return false;

    for (auto c : path)
        if (! isVisibleAscii (c))
            return false;

    return true;
}

// A lone CR or LF could start a header of its own.
bool isUsableHeaderBlock (const std::string& block)
{
    size_t start = 0;

    while (start < block.size())
    {
        // Cutting at each CR LF pair leaves a CR or LF inside a line only when it stands alone,
        // and the control test below then rejects it.
        auto end = block.find ("\r\n", start);
        if (end == std::string::npos)
            end = block.size();

        const auto line = block.substr (start, end - start);
        // After a last line without CR LF this lands two past the end, which ends the loop.
        start = end + 2;

        if (line.empty())
            continue;

        const auto colon = line.find (':');
        if (colon == std::string::npos || colon == 0)
            return false;

        for (size_t i = 0; i < line.size(); ++i)
        {
            const auto c = static_cast<unsigned char> (line[i]);
            const bool control = (c < 0x20 && c != '\t') || c == 0x7f;

            // A name is held to visible ASCII, so "A : 1" fails at the space, while a value may
            // hold spaces, tabs and bytes from 0x80 up.
            if (control || (i < colon && (c <= 0x20 || c >= 0x7f)))
                return false;
        }
    }

    return true;
}

std::string writeHttpRequest (const HttpRequestStart& start, const std::string& headerBlock, const void* body, size_t bodyLength)
{
    auto headers = headerBlock;

    // The min keeps the position valid for a one-byte block, which then compares unequal and gets
    // its CR LF.
    if (! headers.empty() && headers.compare (headers.size() - std::min<size_t> (2, headers.size()), 2, "\r\n") != 0)
        headers += "\r\n";

    std::string request = start.method + " " + start.path + " HTTP/1.1\r\n"
                        + "Host: " + start.host + "\r\n";

    if (! start.userAgent.empty())
        request += "User-Agent: " + start.userAgent + "\r\n";

    request += headers;

    if (bodyLength > 0 || start.method == "POST" || start.method == "PUT")
        request += "Content-Length: " + std::to_string (bodyLength) + "\r\n";

    request += "Connection: close\r\n\r\n";

    if (bodyLength > 0 && body != nullptr)
        request.append (static_cast<const char*> (body), bodyLength);

    return request;
}

} // namespace korvalin
