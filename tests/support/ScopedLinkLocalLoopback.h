#pragma once

#include <string>

namespace korvalin::test
{

/** Gives the loopback interface of the test's own network namespace the link-local address fe80::1 for the
    object's lifetime (through iproute2's ip), so a test can dial a scoped address such as fe80::1%lo. The
    address goes again at the end: the namespace's isolation check takes only loopback addresses. Only
    inside a namespace of the test's own (tests/support/run-in-network-namespace.sh). */
class ScopedLinkLocalLoopback
{
public:
    ScopedLinkLocalLoopback();
    ~ScopedLinkLocalLoopback();

    /** Empty when the address is in place; otherwise what went wrong. */
    const std::string& getProblem() const noexcept { return problem; }

    static constexpr const char* address = "fe80::1";

private:
    std::string problem;

    ScopedLinkLocalLoopback (const ScopedLinkLocalLoopback&) = delete;
    ScopedLinkLocalLoopback& operator= (const ScopedLinkLocalLoopback&) = delete;
};

} // namespace korvalin::test
