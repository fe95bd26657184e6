#include "SectionClassifier.h"

namespace korvalin
{

// Placeholder until the classifier is built: frames stay calm.
void SectionClassifier::prepare (double) {}
void SectionClassifier::classifySection (AnalysisFrame&) noexcept {}

} // namespace korvalin
