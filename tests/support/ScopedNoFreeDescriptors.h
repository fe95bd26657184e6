#pragma once

namespace korvalin::test
{

/** Lowers this process's limit of open file descriptors to the number it holds now, for the object's
    lifetime: every descriptor already open still works, but each new open fails at once with EMFILE,
    as it does for a program that has run out of them. */
class ScopedNoFreeDescriptors
{
public:
    ScopedNoFreeDescriptors();
    ~ScopedNoFreeDescriptors();

    bool isActive() const noexcept { return active; }

private:
    unsigned long long previousSoft = 0;
    unsigned long long previousHard = 0;
    bool active = false;
};

} // namespace korvalin::test
