#pragma once

#include <string>

namespace korvalin
{

/** What a host text names, read as a person reads it. */
enum class HostForm
{
    ipv4,     // four decimal numbers from 0 to 255, none with a leading zero
    ipv6,     // an IPv6 address, with or without its brackets and its zone (fe80::1%lo, [fe80::1%2])
    name,     // a host name, for the name service to look up
    refused   // none of these: nothing may be dialled or looked up for it
};

/** A host text as readHost reads it. */
struct HostReading
{
    HostForm form = HostForm::refused;
    std::string target;   // the address to dial (IPv6 without brackets, with its zone) or the name to look up
    std::string refusal;  // why a refused address form is refused, a short phrase; empty for a text that holds
                          // characters no host has, is empty or too long, which needs no more said
};

/** The one reading of a bridge or server address that every connection takes, so that what one path dials
    another does too. The C library's older number forms are refused rather than dialled: a zero-padded part
    ("192.168.001.010") would be read as octal, short forms ("127.1"), hexadecimal parts ("0x7f.1") and a
    single number ("2130706433") as an address nobody wrote out; a text made only of digits and dots that is
    no such address is refused too, never looked up as a name. An IPv6 zone must name a network interface
    (or its number). A name holds only ASCII letters, digits, dots, hyphens and underscores; the whole text
    is at most 253 bytes. */
HostReading readHost (const std::string& text);

/** Whether a text is four decimal numbers from 0 to 255 joined by dots, none with a leading zero. */
bool isDottedIpv4Address (const std::string& text);

} // namespace korvalin
