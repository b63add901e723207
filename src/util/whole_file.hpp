#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plebix {

// The whole of a plain file, or nothing when it cannot be opened or read to its end
// (missing, a directory, a device, no permission). Throws std::bad_alloc when the file
// is too large to hold.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Why read_whole_file gave nothing for the path, as the system words it ("No such file or
// directory", "Is a directory", "Permission denied"), looked up after the fact.
std::string why_unreadable(const std::filesystem::path& path);

}  // namespace plebix
