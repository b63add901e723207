#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plebix {

// DOS file names ignore case; the files a BBS or a sysop leaves in a directory may be
// spelt in any case. These lookups never throw: a directory that cannot be read simply
// holds no match.

// directory/name when that exists; otherwise the entry of directory whose name equals
// name ignoring ASCII case (the first in byte order when several do); otherwise nothing.
// An empty directory means the current one, and the result is then relative as well.
std::optional<std::filesystem::path> find_dos_name(const std::filesystem::path& directory, std::string_view name);

// find_dos_name, falling back to directory/name, so that opening the result fails in the
// usual way when nothing matches.
std::filesystem::path resolve_dos_name(const std::filesystem::path& directory, std::string_view name);

// resolve_dos_name of the path's last part within its parent directory. Only the last
// part is matched; the directories above it are taken as written.
std::filesystem::path resolve_dos_path(const std::filesystem::path& path);

// Whether something exists under path, its last part matched ignoring case. Tests
// existence only, not whether it may be read.
bool file_exists(const std::string& path);

}  // namespace plebix
