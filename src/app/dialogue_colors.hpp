#pragma once

#include <string_view>

#include "term/output.hpp"

namespace plebix {

// The dialogues' two colours on black: their own words, the labels, in green, and what a
// label names (a number, a name, the caller's answer) in white.

// label in green, which stays in force.
void send_label(Output& out, std::string_view label);
// value in white, which stays in force.
void send_value(Output& out, std::string_view value);
void send_label_value(Output& out, std::string_view label, std::string_view value);
// label in green, then white in force for the value that follows: typed or sent after it.
void send_prompt(Output& out, std::string_view label);

}  // namespace plebix
