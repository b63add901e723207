#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace plebix {

// The whole of a plain file, or at most its first limit bytes; nothing when it cannot be
// opened or read that far (missing, a directory, a device, no permission). Throws
// std::bad_alloc when what is to be read is too large to hold.
std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           std::size_t limit = std::numeric_limits<std::size_t>::max());

// Why read_whole_file gave nothing for the path, as the system words it ("No such file or
// directory", "Is a directory", "Permission denied"), looked up after the fact.
std::string why_unreadable(const std::filesystem::path& path);

}  // namespace plebix
