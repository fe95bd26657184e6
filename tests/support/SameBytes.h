#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalin::test
{

/** Bytes to compare, borrowed from a byte vector or a memory block, the two forms the tests hold packets in. */
struct ByteRange
{
    ByteRange (const std::vector<uint8_t>& bytes) noexcept : data (bytes.data()), size (bytes.size()) {}
    ByteRange (const juce::MemoryBlock& block) noexcept
        : data (static_cast<const uint8_t*> (block.getData())), size (block.getSize()) {}

    const uint8_t* data;
    size_t size;
};

/** For EXPECT_PRED_FORMAT2 / ASSERT_PRED_FORMAT2: succeeds when both hold the same bytes. Otherwise the
    message names the first byte that differs by its offset, with both values in hex and the bytes around it,
    and both sizes when they differ: googletest prints only the first 32 elements of a vector, and a memory
    block not at all, so its own message would hide the difference.

        EXPECT_PRED_FORMAT2 (test::sameBytes, packet, expected);
*/
::testing::AssertionResult sameBytes (const char* actualExpression, const char* expectedExpression,
                                      ByteRange actual, ByteRange expected);

} // namespace korvalin::test
