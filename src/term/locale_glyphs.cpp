#include "term/locale_glyphs.hpp"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

namespace plebix {

GlyphSet glyphs_for_locale() {
    // A locale object of its own rather than setlocale(LC_CTYPE, ""): the door's character
    // classes and case mappings of CP437 bytes must not change with the environment.
    const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (environment == static_cast<locale_t>(0)) return GlyphSet::kAscii;
    const bool utf8 = std::string_view(nl_langinfo_l(CODESET, environment)) == "UTF-8";
    freelocale(environment);
    return utf8 ? GlyphSet::kUnicode : GlyphSet::kAscii;
}

}  // namespace plebix
