#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "store/file_calls.hpp"
#include "store/file_status.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

enum class Access { read_only, read_write, read_write_create };

struct OpenedShared;

// A data file opened the one way every node, the admin tool and any well-behaved reader
// opens it: with an exclusive flock(LOCK_EX) taken right after the open and held until
// the file is closed. A write reaches the disk (fdatasync) before the lock is let go.
class SharedFile {
public:
    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    // Syncs what was written, then closes, which lets the lock go.
    ~SharedFile();

    std::uint64_t size() const;
    // Each failure below is named after the file as open_shared was asked for it.
    // Not ok when fewer bytes than asked could be read there.
    FileStatus read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    // Not ok when not every byte was written.
    FileStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // The next stretch of data at or after offset: [start, end), start being offset
    // itself unless the file has a hole there (a sparse file), and both the size when
    // only holes follow.
    struct DataStretch {
        std::uint64_t start;
        std::uint64_t end;
    };
    DataStretch next_data(std::uint64_t offset) const;
    // Cuts the file to size bytes; sync() puts the cut on the disk.
    FileStatus truncate(std::uint64_t size);
    // Flushes what was written to the disk. The destructor does it too, but only sync()
    // can tell the caller it failed.
    FileStatus sync();

    const std::filesystem::path& path() const { return path_; }
    // The name open_shared was asked for, as "USER_IDX.DAT".
    const std::string& name() const { return name_; }
    // What was written needs no sync at close: the change journal holds it on the disk
    // (its next clear syncs it), or it is a mark whose loss harms nothing.
    void forget_unsynced_writes() { written_ = false; }

private:
    friend struct SharedFileOpener;
    friend OpenedShared open_companion(const SharedFile& guard, std::string_view name, bool create, FileCalls& calls);
    SharedFile(int fd, std::filesystem::path path, std::string_view name, FileCalls& calls);

    int fd_ = -1;
    std::filesystem::path path_;
    std::string name_;
    FileCalls* calls_;
    bool written_ = false;
};

struct OpenedShared {
    std::optional<SharedFile> file;
    // ok when the file was opened or simply does not exist; otherwise why it could not be.
    FileStatus status;
    bool missing() const { return !file && status.ok(); }
};

// Opens directory/name (found without regard to case; created under its upper-case name
// with read_write_create). When another holder has the lock it waits as lock_exclusive
// does. A file that cannot be opened for any other reason never makes it wait. The file
// is opened, written and synced through calls.
OpenedShared open_shared(const std::filesystem::path& directory, std::string_view name, Access access,
                         StorageHooks& hooks, FileCalls& calls = system_file_calls());

// Syncs directory, so that the names made in it outlive a crash: 0, or the errno of the
// open or the fsync that failed.
int sync_directory(const std::filesystem::path& directory, FileCalls& calls = system_file_calls());

// Opens name in guard's directory read-write; with create, a missing one is made with
// guard's mode and group, so that every node that may write guard may write it too. It
// takes no lock of its own: it is only ever used while guard's lock is held.
OpenedShared open_companion(const SharedFile& guard, std::string_view name, bool create, FileCalls& calls);

}  // namespace plebix
