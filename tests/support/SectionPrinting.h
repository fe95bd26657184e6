#pragma once

#include "records/AnalysisFrame.h"

#include <ostream>

namespace korvalin
{

/** Shows a section by name in googletest's failure messages ("Building"), and a value outside the range by
    its number ("SectionState 7"), where the enum alone would print as a bare number. It sits in the enum's
    namespace so that argument-dependent lookup finds it. Every test file that compares or prints sections
    includes this header: googletest's printer for a type is one template, so all files of a test binary
    must see the same PrintTo for it.
*/
inline void PrintTo (SectionState section, std::ostream* out)
{
    switch (section)
    {
        case Calm:      *out << "Calm"; return;
        case Building:  *out << "Building"; return;
        case Sustained: *out << "Sustained"; return;
        case Falling:   *out << "Falling"; return;
        case Breakdown: *out << "Breakdown"; return;
    }

    *out << "SectionState " << static_cast<int> (section);
}

} // namespace korvalin
