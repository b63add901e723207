#include "store/shared_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "store/file_status.hpp"
#include "store/lock_wait.hpp"
#include "util/dos_name.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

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

// Type and size only. A stat that asks for the timestamps makes the file system give the
// next write a fine-grained new one, and on ext4 each of those puts the inode in the
// journal, so every fdatasync then commits the journal too: about one more disk write
// and flush per sync, which made a vote take 1.6 times its two bare syncs.
int type_and_size(int fd, struct statx& status) {
    return ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &status) == 0 ? 0 : errno;
}

int open_retrying_eintr(FileCalls& calls, const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = calls.open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

OpenedShared problem(FileStatus status) {
    OpenedShared opened;
    opened.status = std::move(status);
    return opened;
}

}  // namespace

struct SharedFileOpener {
    static SharedFile make(int fd, std::filesystem::path path, std::string_view name, FileCalls& calls) {
        return SharedFile(fd, std::move(path), name, calls);
    }
};

SharedFile::SharedFile(int fd, std::filesystem::path path, std::string_view name, FileCalls& calls)
    : fd_(fd), path_(std::move(path)), name_(name), calls_(&calls) {}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      calls_(other.calls_),
      written_(std::exchange(other.written_, false)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        SharedFile old(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        name_ = std::move(other.name_);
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
    struct statx status {};
    if (type_and_size(fd_, status) != 0) return 0;
    return status.stx_size;
}

FileStatus SharedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileStatus(name_, "read", errno);
        if (got == 0) return FileStatus(name_, "read", ENODATA);  // the file ended before the bytes asked for
        done += static_cast<std::size_t>(got);
    }
    return {};
}

FileStatus SharedFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    written_ = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            calls_->pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return FileStatus(name_, "written", errno);
        if (put == 0) return FileStatus(name_, "written", ENOSPC);
        done += static_cast<std::size_t>(put);
    }
    return {};
}

SharedFile::DataStretch SharedFile::next_data(std::uint64_t offset) const {
    const std::uint64_t end = std::max(offset, size());
    const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but holes from offset on. Any other failure (a file system that
        // cannot tell) reads on as if it were all data.
        return errno == ENXIO ? DataStretch{end, end} : DataStretch{offset, end};
    }
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    return {static_cast<std::uint64_t>(data), hole >= data ? static_cast<std::uint64_t>(hole) : end};
}

FileStatus SharedFile::truncate(std::uint64_t size) {
    written_ = true;
    int result;
    do {
        result = calls_->ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) return FileStatus(name_, "cut", errno);
    return {};
}

FileStatus SharedFile::sync() {
    int result;
    do {
        result = calls_->fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return FileStatus(name_, "written to the disk", errno);
    written_ = false;
    return {};
}

int sync_directory(const std::filesystem::path& directory, FileCalls& calls) {
    const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    int result;
    do {
        result = calls.fsync(fd.get());
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

OpenedShared open_companion(const SharedFile& guard, std::string_view name, bool create, FileCalls& calls) {
    const std::filesystem::path directory = guard.path().parent_path();
    std::filesystem::path path = resolve_dos_name(directory, name);
    int opened_fd = open_retrying_eintr(calls, path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (opened_fd < 0 && errno == ENOENT && !create) return {};
    if (opened_fd < 0 && errno == ENOENT) {
        path = directory / name;
        struct stat like {};
        const bool known = ::fstat(guard.fd_, &like) == 0;
        const mode_t mode = known ? (like.st_mode & 0666) : 0666;
        do {
            opened_fd = calls.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, mode);
        } while (opened_fd < 0 && errno == EINTR);
        if (opened_fd >= 0 && known) {
            // The umask of whichever node makes it must not lock the others out.
            ::fchmod(opened_fd, mode);
            if (::fchown(opened_fd, static_cast<uid_t>(-1), like.st_gid) != 0) {}
        } else if (opened_fd < 0 && errno == EEXIST) {
            opened_fd = open_retrying_eintr(calls, path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
        }
    }
    UniqueFd fd(opened_fd);
    if (fd.get() < 0) return problem(FileStatus(name, "opened", errno));
    struct statx status {};
    if (const int error = type_and_size(fd.get(), status); error != 0) {
        return problem(FileStatus(name, "opened", error));
    }
    if (!S_ISREG(status.stx_mode)) return problem(FileStatus(name, "opened", "not a regular file"));
    OpenedShared opened;
    opened.file.emplace(SharedFileOpener::make(fd.release(), path, name, calls));
    return opened;
}

OpenedShared open_shared(const std::filesystem::path& directory, std::string_view name, Access access,
                         StorageHooks& hooks, FileCalls& calls) {
    // The exact name is opened first, without a stat of the path (see type_and_size); only
    // when it is missing is the directory searched. Creating under the upper-case name
    // makes two nodes that both find no file open the same inode, and the lock then
    // orders them.
    std::filesystem::path path = directory / name;
    const int flags = open_flags(access);
    int opened_fd = open_retrying_eintr(calls, path, flags & ~O_CREAT);
    if (opened_fd < 0 && errno == ENOENT) {
        path = resolve_dos_name(directory, name);
        opened_fd = open_retrying_eintr(calls, path, flags);
        // A file this open may have made must keep its name through a crash, as well as
        // the records written into it later. A directory that cannot be synced still
        // holds the name now, so nothing is refused for it.
        if (opened_fd >= 0 && access == Access::read_write_create) sync_directory(directory, calls);
    }
    UniqueFd fd(opened_fd);
    if (fd.get() < 0) {
        if (errno == ENOENT && access != Access::read_write_create) return {};
        return problem(FileStatus(name, "opened", errno));
    }
    // A directory opens read-only without complaint; only regular files hold records.
    struct statx status {};
    if (const int error = type_and_size(fd.get(), status); error != 0) {
        return problem(FileStatus(name, "opened", error));
    }
    if (!S_ISREG(status.stx_mode)) return problem(FileStatus(name, "opened", "not a regular file"));

    const int error = lock_exclusive(fd.get(), name, hooks);
    if (error != 0) return problem(FileStatus(name, "locked", error));

    OpenedShared opened;
    opened.file.emplace(SharedFileOpener::make(fd.release(), path, name, calls));
    return opened;
}

}  // namespace plebix
