#include "util/control_bytes.hpp"

namespace plebix {

namespace {

// The lead byte of the two-byte UTF-8 forms of U+0080 to U+009F.
constexpr unsigned char kC1Lead = 0xC2;

bool is_c0_or_del(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
bool is_c1_trail(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

}  // namespace

std::string without_control_bytes(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_c0_or_del(byte)) continue;
        // Checked against what is kept, so that a control byte between the two cannot
        // smuggle the pair through.
        if (is_c1_trail(byte) && !kept.empty() && static_cast<unsigned char>(kept.back()) == kC1Lead) {
            kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    return kept;
}

}  // namespace plebix
