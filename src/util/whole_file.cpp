/*
 * Reads a plain file into a string and, separately, words the reason when that failed. The reader
 * checks the type on the descriptor it has opened, so check and reading concern the same file;
 * why_unreadable looks again by path and describes what it finds then.
 */
#include "util/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/unique_fd.hpp"

namespace plebix {

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK so that a FIFO given by mistake cannot hang the open.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string bytes;
    // Only a hint: the loop runs to the end of the file or to limit, even if the size has changed
    // since.
    bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), limit));
    char block[16384];
    while (bytes.size() < limit) {
        const ssize_t got = ::read(file.get(), block, std::min(sizeof block, limit - bytes.size()));
        if (got == 0) return bytes;
        if (got < 0) {
            // A signal came before any byte was read.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string why_unreadable(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode)) return "not a plain file";
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return std::strerror(errno);
    // Every check passes now, so the failure came while reading or its cause has gone.
    return "it could not be read to its end";
}

}  // namespace plebix
