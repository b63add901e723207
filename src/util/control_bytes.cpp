#include "util/control_bytes.hpp"

namespace plebix {

std::string without_control_bytes(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) kept.push_back(c);
    }
    return kept;
}

}  // namespace plebix
