/*
 * Opens a regular file and hands out its bytes through one reused buffer. The constructor stores
 * the descriptor from open_plain_file, or -1, and next does not read while it is negative.
 */
#include "util/file_blocks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plebix {
namespace {

int open_plain_file(const std::filesystem::path& path) {
    // O_NONBLOCK so that a FIFO given by mistake cannot hang the open.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file.release();
}

}  // namespace

FileBlocks::FileBlocks(const std::filesystem::path& path) : file_(open_plain_file(path)) {
    if (is_open()) block_.resize(kBlockSize);
}

std::span<const std::uint8_t> FileBlocks::next() {
    if (!is_open()) return {};
    for (;;) {
        const ssize_t got = ::read(file_.get(), block_.data(), block_.size());
        // A short read is passed on as it is, so a block may be smaller than kBlockSize before the
        // end; only 0 bytes marks the end.
        if (got >= 0) return std::span<const std::uint8_t>(block_).first(static_cast<std::size_t>(got));
        // A signal can interrupt read before a byte arrives; that is retried, not taken for the
        // end.
        if (errno != EINTR) return {};
    }
}

}  // namespace plebix
