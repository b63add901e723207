#include "store/shared_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "store/file_problem.hpp"
#include "util/dos_name.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

// A waiter retries soon after the holder leaves, yet a long hold costs only a few wake-ups
// a second. Every hold is one storage routine, a millisecond or so.
constexpr int kFirstRetryMs = 1;
constexpr int kLongestRetryMs = 16;

// O_NONBLOCK keeps a FIFO put in a file's place from hanging the open; it changes
// nothing for a regular file.
int open_flags(Access access) {
    constexpr int kAlways = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
    case Access::read_only: return O_RDONLY | kAlways;
    case Access::read_write: return O_RDWR | kAlways;
    case Access::read_write_create: return O_RDWR | O_CREAT | kAlways;
    }
    return O_RDONLY | kAlways;
}

int open_retrying_eintr(FileCalls& calls, const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = calls.open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 when the lock is had, else the errno of the failed try.
int try_lock(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

OpenedShared problem(std::string line) {
    OpenedShared opened;
    opened.problem = std::move(line);
    return opened;
}

}  // namespace

struct SharedFileOpener {
    static SharedFile make(int fd, std::filesystem::path path, FileCalls& calls) {
        return SharedFile(fd, std::move(path), calls);
    }
};

SharedFile::SharedFile(int fd, std::filesystem::path path, FileCalls& calls)
    : fd_(fd), path_(std::move(path)), calls_(&calls) {}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), calls_(other.calls_),
      written_(std::exchange(other.written_, false)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        SharedFile old(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        calls_ = other.calls_;
        written_ = std::exchange(other.written_, false);
    }
    return *this;
}

SharedFile::~SharedFile() {
    if (fd_ < 0) return;
    // The data must be on the disk before another node can take the lock and read it.
    if (written_) sync();
    ::close(fd_);
}

std::uint64_t SharedFile::size() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool SharedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            errno = ENODATA;  // the file ended before the bytes asked for
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool SharedFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    written_ = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = calls_->pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool SharedFile::sync() {
    int result;
    do {
        result = calls_->fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    written_ = false;
    return true;
}

OpenedShared open_shared(const std::filesystem::path& directory, std::string_view name, Access access,
                         StorageHooks& hooks, FileCalls& calls) {
    // Creating under the upper-case name makes two nodes that both find no file open the
    // same inode, and the lock then orders them.
    const std::filesystem::path path = resolve_dos_name(directory, name);
    UniqueFd fd(open_retrying_eintr(calls, path, open_flags(access)));
    if (fd.get() < 0) {
        if (errno == ENOENT && access != Access::read_write_create) return {};
        return problem(file_problem_line(name, "opened", errno));
    }
    // A directory opens read-only without complaint; only regular files hold records.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return problem(file_problem_line(name, "opened", errno));
    if (!S_ISREG(status.st_mode)) return problem(file_problem_line(name, "opened", "not a regular file"));

    int error = try_lock(fd.get());
    if (error == EWOULDBLOCK) {
        hooks.waiting_for_file(name);
        int retry_ms = kFirstRetryMs;
        while ((error = try_lock(fd.get())) == EWOULDBLOCK) {
            hooks.wait_before_retry(retry_ms);
            retry_ms = std::min(retry_ms * 2, kLongestRetryMs);
        }
    }
    if (error != 0) return problem(file_problem_line(name, "locked", error));

    OpenedShared opened;
    opened.file.emplace(SharedFileOpener::make(fd.release(), path, calls));
    return opened;
}

}  // namespace plebix
