#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace korvalin
{

/** Whether a text can be a request's method: visible ASCII without separators, at least one character. */
bool isHttpToken (const juce::String& text);

/** Whether a text can be a request's path: visible ASCII starting with a slash. */
bool isUsablePath (const juce::String& path);

/** Whether a block of header lines "name: value", separated by CR LF, adds nothing but those lines:
    no lone CR or LF and no other control character, no line without a name. */
bool isUsableHeaderBlock (const std::string& block);

/** What a request says before the caller's header lines. */
struct HttpRequestStart
{
    std::string method;
    std::string path;
    std::string host;        // the Host header's value
    std::string userAgent;   // empty: no User-Agent line
};

/** The bytes of a request: the request line, Host, User-Agent, the caller's header lines (the last one
    given its CR LF when it lacks one), Content-Length when there is a body and always for POST and PUT,
    "Connection: close", the blank line, then the body. */
std::string writeHttpRequest (const HttpRequestStart& start, const std::string& headerBlock, const void* body, size_t bodyLength);

} // namespace korvalin
