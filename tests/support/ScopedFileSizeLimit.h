#pragma once

#include <cstdint>

namespace korvalin::test
{

/** Makes every file write of this process fail beyond the given size (the write returns short or with an
    error instead of raising a signal), for the object's lifetime. Lets a test make a write fail even when
    it runs as root, where permission bits stop nothing. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (uint64_t maximumBytes);
    ~ScopedFileSizeLimit();

    bool isActive() const noexcept { return active; }

private:
    uint64_t previousSoft = 0;
    uint64_t previousHard = 0;
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};

} // namespace korvalin::test
