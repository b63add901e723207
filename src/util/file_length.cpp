#include "util/file_length.hpp"

#include <unistd.h>

namespace plebix {

std::optional<std::int64_t> file_length(int fd) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return std::nullopt;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // Put back even when the end could not be found, so the file reads on where it was.
    ::lseek(fd, position, SEEK_SET);
    if (end < 0) return std::nullopt;
    return end;
}

}  // namespace plebix
