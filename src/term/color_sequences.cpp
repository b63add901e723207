/*
 * Turns PC colour numbers into ready-made escape strings by table lookup, with no state kept
 * between calls.
 */
#include "term/color_sequences.hpp"

#include <array>
#include <cassert>

namespace plebix {
namespace {

// Indexed by PC colour, whose red and blue bits are swapped against ANSI's: 1 gives 34, 12 gives
// 1;31.
constexpr std::array<std::string_view, 16> kForegroundSequences = {
    "\x1B[0;30m", "\x1B[0;34m", "\x1B[0;32m", "\x1B[0;36m", "\x1B[0;31m", "\x1B[0;35m", "\x1B[0;33m", "\x1B[0;37m",
    "\x1B[1;30m", "\x1B[1;34m", "\x1B[1;32m", "\x1B[1;36m", "\x1B[1;31m", "\x1B[1;35m", "\x1B[1;33m", "\x1B[1;37m",
};
constexpr std::array<std::string_view, 8> kBackgroundSequences = {
    "\x1B[40m", "\x1B[44m", "\x1B[42m", "\x1B[46m", "\x1B[41m", "\x1B[45m", "\x1B[43m", "\x1B[47m",
};

}  // namespace

// The view refers to a string literal, so it stays valid indefinitely.
std::string_view foreground_sequence(int color) {
    assert(color >= 0 && color < 16);
    return kForegroundSequences[static_cast<std::size_t>(color)];
}

std::string_view background_sequence(int color) {
    assert(color >= 0 && color < 8);
    return kBackgroundSequences[static_cast<std::size_t>(color)];
}

}  // namespace plebix
