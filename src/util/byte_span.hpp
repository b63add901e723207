#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plebix {

// A text's bytes as the unsigned bytes they are sent and stored as.
inline std::span<const std::uint8_t> byte_span(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace plebix
