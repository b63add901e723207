#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace plebix {

// The one encoding of the data files' integers: signed 16-bit, low byte first. They are
// built from their two bytes and taken apart into them, never read or written through a
// cast of the image, so the host's byte order and alignment play no part. records.hpp
// says where each one lies.
inline constexpr std::size_t kInt16Size = 2;

// The int16 at offset of image. REQUIRES: offset + kInt16Size <= image.size().
constexpr std::int16_t image_int16(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(image[offset] | image[offset + 1] << 8));
}

// Writes value at offset of image and touches no other byte, so that a change can patch
// the fields it makes and leave the rest as the file had it. REQUIRES as image_int16.
constexpr void patch_int16(std::span<std::uint8_t> image, std::size_t offset, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    image[offset] = static_cast<std::uint8_t>(bits & 0xFFu);
    image[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// The bytes of value, for a field written into a file on its own.
constexpr std::array<std::uint8_t, kInt16Size> int16_bytes(std::int16_t value) {
    std::array<std::uint8_t, kInt16Size> bytes{};
    patch_int16(bytes, 0, value);
    return bytes;
}

}  // namespace plebix
