#pragma once

#include <string>
#include <string_view>

namespace plebix {

// A CP437 text from the data files as UTF-8 for the sysop's terminal and the exports,
// with its control bytes (0x00-0x1F, 0x7F) left out: a caller's escape sequence must not
// reach anyone's terminal, nor a CR or LF break a line of a listing or a CSV row.
std::string readable_text(std::string_view cp437);

// "First Last", or the first name alone when the last is empty, as readable_text.
std::string readable_name(std::string_view first_name, std::string_view last_name);

}  // namespace plebix
