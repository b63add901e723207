#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plebix {

// VOTES.EXT's wider integers, encoded as the 16-bit ones of fixed_int16.hpp are: low
// byte first, built from and taken apart into their bytes, never through a cast.
inline constexpr std::size_t kUint32Size = 4;
inline constexpr std::size_t kInt64Size = 8;

constexpr std::uint64_t image_bits(std::span<const std::uint8_t> image, std::size_t offset, std::size_t size) {
    std::uint64_t bits = 0;
    for (std::size_t i = size; i-- > 0;) bits = bits << 8 | image[offset + i];
    return bits;
}

constexpr void patch_bits(std::span<std::uint8_t> image, std::size_t offset, std::size_t size, std::uint64_t bits) {
    for (std::size_t i = 0; i < size; ++i) {
        image[offset + i] = static_cast<std::uint8_t>(bits & 0xFFu);
        bits >>= 8;
    }
}

constexpr std::uint32_t image_uint32(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::uint32_t>(image_bits(image, offset, kUint32Size));
}
constexpr std::int64_t image_int64(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::int64_t>(image_bits(image, offset, kInt64Size));
}
constexpr void patch_uint32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
    patch_bits(image, offset, kUint32Size, value);
}
constexpr void patch_int64(std::span<std::uint8_t> image, std::size_t offset, std::int64_t value) {
    patch_bits(image, offset, kInt64Size, static_cast<std::uint64_t>(value));
}

}  // namespace plebix
