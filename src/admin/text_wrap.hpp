#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plebix {

// The characters (code points) in a UTF-8 text: the columns it takes on a screen whose
// every glyph is one cell wide, as every CP437 glyph is.
std::size_t text_columns(std::string_view utf8);

// utf8 broken into lines of at most width characters, at spaces where it can be, inside a
// word only when the word alone is wider than a line. The spaces at a break go; an empty
// or all-space text is no line at all. width is at least 1.
std::vector<std::string> wrap_text(std::string_view utf8, std::size_t width);

}  // namespace plebix
