/*
 * Moves the bytes of a topic file that lie past its kept records into a new file, then shortens
 * the topic file. topic_file_tail measures where the kept part ends, and put_aside_topic_tail
 * works from those numbers. The order matters: the copy is written and synced, with its directory
 * entry, before the topic file is cut. The copy is deleted on the way out unless the cut succeeded
 * or the tail could not be put back.
 */
#include "admin/topic_file_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

#include "store/fixed_int16.hpp"
#include "store/records.hpp"
#include "store/vote_store.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

// The bytes copied at a time, so that a tail of any length takes little memory.
constexpr std::size_t kCopyBlock = 64 * 1024;
// Names tried with "-2", "-3", ... before the directory is taken to be unwritable.
constexpr int kNameAttempts = 100;

// The stamp is exact to the second, such as 20261224T213005Z, so two files made within one second
// want the same name and create adds a suffix.
std::string utc_stamp(std::int64_t now_seconds) {
    const std::time_t now = static_cast<std::time_t>(now_seconds);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::string plural(std::uint64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// What the tail is, as the sysop is told it.
std::string tail_description(const TopicFileTail& tail) {
    const std::uint64_t whole = tail.size / kTopicRecordSize;
    // The min keeps the unsigned subtraction from wrapping. If kMaxTopics is 50, 52 whole records
    // and 10 bytes read "the 2 records past the 50th and the 10 bytes after them".
    const std::uint64_t past_fiftieth = whole - std::min<std::uint64_t>(whole, kMaxTopics);
    const std::uint64_t part = tail.size % kTopicRecordSize;
    if (past_fiftieth == 0) return "the " + plural(part, "byte") + " after its last whole record";
    std::string text = "the " + plural(past_fiftieth, "record") + " past the " + std::to_string(kMaxTopics) + "th";
    if (part != 0) text += " and the " + plural(part, "byte") + " after them";
    return text;
}

template <typename Call>
int retrying_eintr(Call call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// The new file that holds the tail: removed again unless kept.
class AsideFile {
public:
    // The destructor removes the file, so one object must own it. With copying deleted there is no
    // move either, and create builds the object directly inside the optional.
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;
    ~AsideFile() {
        if (fd_.get() >= 0 && !kept_) ::unlink(path_.c_str());
    }

    // A new file of a name not yet taken, with VOTES.DAT's permissions.
    static FileStatus create(const std::filesystem::path& directory, std::int64_t now_seconds, mode_t mode,
                             FileCalls& calls, std::optional<AsideFile>& into) {
        const std::string stem = std::string(kTopicFileName) + ".cut-" + utc_stamp(now_seconds);
        for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
            const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
            const std::filesystem::path path = directory / name;
            // O_EXCL fails with EEXIST on a taken name, so an earlier file is never overwritten.
            // O_RDWR is needed because the tail may have to be read back. The umask still narrows
            // mode.
            const int fd =
                retrying_eintr([&] { return calls.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
            if (fd >= 0) {
                into.emplace(fd, path, name, calls);
                return {};
            }
            if (errno != EEXIST) return FileStatus(name, "created", errno);
        }
        return FileStatus(stem, "created", EEXIST);
    }

    AsideFile(int fd, std::filesystem::path path, std::string name, FileCalls& calls)
        : fd_(fd), path_(std::move(path)), name_(std::move(name)), calls_(calls) {}

    const std::string& name() const { return name_; }
    void keep() { kept_ = true; }

    // A short write goes on from where it stopped. A write of nothing counts as ENOSPC, so the
    // loop cannot spin.
    FileStatus write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put =
                calls_.pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return FileStatus(name_, "written", put < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(put);
        }
        return {};
    }

    // Reaching the end of the file before bytes is full is an error, ENODATA, so success means the
    // whole span was filled.
    FileStatus read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t got =
                ::pread(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return FileStatus(name_, "read", got < 0 ? errno : ENODATA);
            done += static_cast<std::size_t>(got);
        }
        return {};
    }

    // The bytes, and then the name in the directory.
    FileStatus sync(const std::filesystem::path& directory) {
        if (retrying_eintr([&] { return calls_.fdatasync(fd_.get()); }) != 0) {
            return FileStatus(name_, "written to the disk", errno);
        }
        // A new file's name lives in the directory, so fdatasync on the file alone need not make
        // it survive a crash.
        if (const int error = sync_directory(directory, calls_); error != 0) {
            return FileStatus(name_, "named on the disk", error);
        }
        return {};
    }

private:
    UniqueFd fd_;
    std::filesystem::path path_;
    std::string name_;
    FileCalls& calls_;
    bool kept_ = false;
};

// Copies count bytes, a block at a time, from one file at from to the other at to.
template <typename From, typename To>
FileStatus copy_bytes(const From& source, std::uint64_t from, To& target, std::uint64_t to, std::uint64_t count) {
    // Copying 150000 bytes takes pieces of 65536, 65536 and 18928; a count of 0 gives an empty
    // block and no pass through the loop.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyBlock)));
    for (std::uint64_t done = 0; done < count;) {
        const std::span<std::uint8_t> piece(
            block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count - done, block.size())));
        if (FileStatus read = source.read_at(from + done, piece); !read.ok()) return read;
        if (FileStatus written = target.write_at(to + done, piece); !written.ok()) return written;
        done += piece.size();
    }
    return {};
}

mode_t permissions_of(const SharedFile& topics) {
    std::error_code error;
    const auto perms = std::filesystem::status(topics.path(), error).permissions();
    if (error) return 0660;
    return static_cast<mode_t>(perms) & 0666;
}

}  // namespace

TopicFileTail topic_file_tail(const SharedFile& topics) {
    TopicFileTail tail;
    tail.size = topics.size();
    tail.keep = std::min<std::uint64_t>(tail.size / kTopicRecordSize, kMaxTopics) * kTopicRecordSize;
    return tail;
}

// Reads just the two in_use bytes of each kept record and accepts 0 and 1. A read error answers
// false, and a file with no kept record answers true.
bool kept_records_read_as_topics(const SharedFile& topics, const TopicFileTail& tail) {
    for (std::uint64_t at = 0; at < tail.keep; at += kTopicRecordSize) {
        std::array<std::uint8_t, 2> in_use{};
        if (!topics.read_at(at + topic_offset::kInUse, in_use).ok()) return false;
        const std::int16_t value = image_int16(in_use, 0);
        if (value != 0 && value != 1) return false;
    }
    return true;
}

// tail must still describe the file: the offsets and the count come from it, not from a fresh look
// at the size.
PutAside put_aside_topic_tail(SharedFile& topics, const TopicFileTail& tail, const std::filesystem::path& directory,
                              FileCalls& calls, std::int64_t now_seconds) {
    const std::uint64_t count = tail.size - tail.keep;
    std::optional<AsideFile> aside;
    if (FileStatus created = AsideFile::create(directory, now_seconds, permissions_of(topics), calls, aside);
        !created.ok()) {
        return {created, {}};
    }
    // Up to the truncate the topic file is untouched, so an early return only has to let aside's
    // destructor remove the copy.
    if (FileStatus copied = copy_bytes(topics, tail.keep, *aside, 0, count); !copied.ok()) return {copied, {}};
    if (FileStatus synced = aside->sync(directory); !synced.ok()) return {synced, {}};
    if (FileStatus cut = topics.truncate(tail.keep); !cut.ok()) return {cut, {}};
    if (FileStatus synced = topics.sync(); !synced.ok()) {
        // The cut may not be on the disk, and what is there is not known: the tail goes
        // back, and only then is the copy let go.
        const FileStatus put_back = copy_bytes(*aside, 0, topics, tail.keep, count);
        // Without a synced restore the copy may be the one place that holds the bytes, so it is
        // kept and the error names it.
        if (!put_back.ok() || !topics.sync().ok()) {
            aside->keep();
            return {
                FileStatus(kTopicFileName, "written to the disk",
                           std::string(std::strerror(synced.error())) + "; its cut-off bytes are in " + aside->name()),
                {}};
        }
        // The tail is back and synced, so the copy goes as aside leaves scope; the first sync's
        // error is still reported.
        return {synced, {}};
    }
    aside->keep();
    return {{},
            std::string(kTopicFileName) + ": " + tail_description(tail) + " put aside in " + aside->name() + "; " +
                std::string(kTopicFileName) + " cut to " + plural(tail.keep / kTopicRecordSize, "record")};
}

}  // namespace plebix
