#include "NoveltyDetector.h"

namespace korvalin
{

// Placeholder until the detector is built: no boundaries.
void NoveltyDetector::prepare (double) {}
bool NoveltyDetector::detectNovelty (const AnalysisFrame&) noexcept { return false; }

} // namespace korvalin
