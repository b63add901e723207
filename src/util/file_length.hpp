#pragma once

#include <cstdint>
#include <optional>

namespace plebix {

// Layer interface; a screen or data file read in pieces could use it to size its buffer.
// The length in bytes of the open file fd, its offset left where it was; none when fd
// cannot seek (a pipe, a socket, a terminal).
std::optional<std::int64_t> file_length(int fd);

}  // namespace plebix
