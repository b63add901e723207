/*
 * Looks up PC scan codes in two constant tables: scan_code indexes one by the key's enum value and
 * picks a column by modifier, while alt_scan_code searches rows of characters and adds the
 * position found to the row's first code.
 */
#include "term/pc_scan_codes.hpp"

#include <array>
#include <string_view>

namespace plebix {
namespace {

struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

// In the order of ExtendedKey.
constexpr std::array<ScanCodes, 23> kExtendedKeys = {{
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155},
    {77, 77, 116, 157},   {71, 71, 119, 151},   {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {15, 15, 15, 15},
}};

// The rows of the main block: the first key of each row and its scan code, the codes
// rising by one along the row.
struct KeyRow {
    std::string_view keys;
    std::uint8_t first_code;
};
constexpr std::array<KeyRow, 4> kAltRows = {{
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
    {"1234567890-=", 120},
}};

}  // namespace

// The index is unchecked, so the table must match the enum in order and length. Ctrl-Alt-F1 meets
// the alt test first and gives 104.
std::uint8_t scan_code(ExtendedKey key, KeyModifiers modifiers) {
    const ScanCodes& codes = kExtendedKeys[static_cast<std::size_t>(key)];
    if (modifiers.alt) return codes.alt;
    if (modifiers.ctrl) return codes.ctrl;
    if (modifiers.shift) return codes.shift;
    return codes.plain;
}

// 'C' is folded to 'c', found at index 3 of the row that starts at 43, and gives 46. Characters in
// no row, such as space or '!', give nullopt.
std::optional<std::uint8_t> alt_scan_code(std::uint8_t ascii) {
    if (ascii == 8 || ascii == 127) return 14;
    if (ascii == 13) return 28;
    const char key = static_cast<char>(ascii >= 'A' && ascii <= 'Z' ? ascii - 'A' + 'a' : ascii);
    for (const KeyRow& row : kAltRows) {
        const auto at = row.keys.find(key);
        if (at != std::string_view::npos) {
            return static_cast<std::uint8_t>(row.first_code + at);
        }
    }
    return std::nullopt;
}

}  // namespace plebix
