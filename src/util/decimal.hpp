#pragma once

#include <cstdint>
#include <string_view>

namespace plebix {

// The decimal reading every number in the door goes through: leading white space
// skipped, one optional sign, then digits up to the first non-digit. Text without digits
// there gives 0. A value beyond the 64-bit range saturates at its end, never wraps.
std::int64_t parse_leading_integer(std::string_view text);

// Whether parse_leading_integer finds digits in text at all (" 12x" and "-3" do, "x",
// "" and "-" do not), so that a missing number can be told from a 0.
bool starts_with_integer(std::string_view text);

// The value modulo 65536 as a signed 16-bit number: what a 16-bit conversion of the
// typed number yields (70000 gives 4464, 65535 gives -1).
std::int16_t wrap_to_int16(std::int64_t value);

// The value limited to -32768..32767.
std::int16_t clamp_to_int16(std::int64_t value);

}  // namespace plebix
