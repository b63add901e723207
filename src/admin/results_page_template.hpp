#pragma once

#include <string_view>

namespace plebix {

// The results page as a Mustache template. Every value goes in through {{name}}, which
// HTML-escapes it; the template has no {{{name}}} and no {{&name}}, so no text from the
// data files or the command line can become markup.
std::string_view results_page_template();

}  // namespace plebix
