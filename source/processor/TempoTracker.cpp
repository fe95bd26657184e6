#include "TempoTracker.h"

namespace korvalin
{

// Placeholder until the tracker is built: frames keep their default timing.
void TempoTracker::prepare (double) {}
void TempoTracker::advance (float) noexcept {}
void TempoTracker::fillFrameTiming (AnalysisFrame&, bool, bool, double, double) const noexcept {}

} // namespace korvalin
