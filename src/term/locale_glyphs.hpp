#pragma once

#include "term/presenter.hpp"

namespace plebix {

// The glyphs for a console in the locale of the door's environment (LC_ALL, LC_CTYPE,
// LANG): Unicode when its codeset is UTF-8, ASCII otherwise (the C locale, an 8-bit
// codeset, a locale that is not installed), so that a sysop at a terminal that is not
// UTF-8 sees plain line art rather than mojibake. The process's own locale is left as
// it is.
GlyphSet glyphs_for_locale();

}  // namespace plebix
