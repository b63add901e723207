/*
 * Fits text into fixed-width fields, edits strings in place and draws small pseudo-random numbers.
 * The four pad functions share two private fitters, so each cuts an over-long text at its end and
 * otherwise fills with spaces. Widths count bytes, which are characters only in a one-byte
 * encoding.
 */
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

std::string fit_right_aligned(std::string_view text, std::uint16_t width) {
    // Also keeps the unsigned subtraction below from wrapping around.
    if (text.size() >= width) return std::string(text.substr(0, width));
    std::string field(width - text.size(), ' ');
    field += text;
    return field;
}

std::string fit_left_aligned(std::string_view text, std::uint16_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

// The generator of the classic C library (outputs 0..32767); its sequence is not relied on.
class SmallRandom {
public:
    explicit SmallRandom(std::uint32_t seed) : state_(seed) {}
    int next() {
        // Relies on unsigned arithmetic wrapping at 32 bits; the low 16 bits, the least random in
        // such a generator, are left out of the output.
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ / 65536u) % 32768u);
    }

private:
    std::uint32_t state_;
};

}  // namespace

std::string pad_number(std::int16_t value, std::uint16_t width) {
    return fit_right_aligned(std::to_string(value), width);
}

std::string pad_number_left(std::int16_t value, std::uint16_t width) {
    return fit_left_aligned(std::to_string(value), width);
}

std::string pad_right(std::string_view text, std::uint16_t width) { return fit_left_aligned(text, width); }

std::string pad_left(std::string_view text, std::uint16_t width) { return fit_right_aligned(text, width); }

void delete_leading(std::string& text, int n) {
    // Must come before the cast: a negative n would become a huge count and erase the whole text.
    if (n <= 0) return;
    text.erase(0, static_cast<std::size_t>(n));
}

void append_char(std::string& text, char c) { text.push_back(c); }

std::int16_t random_between(std::int16_t low, std::int16_t high, std::int64_t now_seconds) {
    if (high <= low) return low;
    const auto seed = static_cast<std::uint64_t>(now_seconds);
    // Folds the upper half of the time into the 32-bit seed, so that those bits count as well.
    SmallRandom random(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
    // In int: the span of -32768..32767 does not fit 16 bits.
    const int span = high - low;
    return static_cast<std::int16_t>(low + random.next() % span);
}

void file_name_part(std::string& path) {
    const std::size_t last_separator = path.find_last_of("/\\:");
    if (last_separator != std::string::npos) path.erase(0, last_separator + 1);
    // Searched only after the directories are gone, or "A.B/FILE.TXT" would be cut at the dot of
    // its directory.
    const std::size_t dot = path.find('.');
    if (dot != std::string::npos) path.erase(dot);
    if (path.size() > 8) path.resize(8);
}

}  // namespace plebix
