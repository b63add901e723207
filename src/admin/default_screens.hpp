#pragma once

#include <span>
#include <string_view>

namespace plebix {

// A screen file the project ships (data/screens), built into plebix-admin.
struct DefaultScreenFile {
    std::string_view name;
    std::string_view bytes;
};

// SYSOP.MNU, USER.MNU, LIST.HDR and RESULT.HDR as the project ships them.
std::span<const DefaultScreenFile> default_screen_files();

}  // namespace plebix
