/*
 * Loads VOTES.EXT into a SettingsFile and turns changed settings back into bytes to write.
 * read_settings_file opens and locks the file, makes or fills it when asked to, checks its size
 * and header, and returns the decoded settings along with the open file and its raw bytes. The two
 * write functions compare new bytes with that image, hand only real differences to UndoableWrites,
 * and then bring the image and the decoded copy up to date. Callers still have to apply those
 * writes through the change journal.
 */
#include "store/settings_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "store/undoable_writes.hpp"

namespace plebix {
namespace {

// Leaves unreadable ok, which marks a file that could be read but holds the wrong content.
// store_new_topic and hold_shown_topic give up only on unreadable, so a topic can still be deleted
// beside such a file.
SettingsFile damaged(std::string why) {
    SettingsFile file;
    file.state = SettingsFile::State::damaged;
    file.damage = std::string(kSettingsFileName) + ": " + std::move(why);
    return file;
}

SettingsFile unreadable(FileStatus status) {
    SettingsFile file;
    file.state = SettingsFile::State::damaged;
    // The message is taken first, because status is moved from on the next line.
    file.damage = status.message();
    file.unreadable = std::move(status);
    return file;
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A new VOTES.EXT is made whole under another name and renamed into place, so that a
// node killed while it writes one never leaves part of one, which would be damage that
// stops every change. REQUIRES: VOTES.DAT's lock, so that no other node makes one too.
FileStatus make_settings_file(const std::filesystem::path& directory, FileCalls& calls) {
    const std::filesystem::path fresh = directory / ("." + std::string(kSettingsFileName) + ".new");
    const std::string image = empty_settings_file();
    // O_TRUNC clears whatever an earlier, interrupted attempt left under this name.
    const int fd = calls.open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return FileStatus(kSettingsFileName, "created", errno);
    std::size_t done = 0;
    int error = 0;
    while (done < image.size() && error == 0) {
        // A write may be short: if 10 bytes go in, the next turn starts at offset 10. EINTR leaves
        // error at 0 and so tries again, while a result of 0 counts as a full disk, which keeps
        // the loop from spinning.
        const ssize_t put = calls.pwrite(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (put > 0)
            done += static_cast<std::size_t>(put);
        else if (put == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    // Synced before the rename, so that the real name never refers to bytes that have not reached
    // the disk.
    if (error == 0 && calls.fdatasync(fd) != 0) error = errno;
    ::close(fd);
    if (error == 0 && ::rename(fresh.c_str(), (directory / kSettingsFileName).c_str()) != 0) error = errno;
    if (error == 0) return {};
    ::unlink(fresh.c_str());
    // Uses the saved error, since close and unlink may have changed errno.
    return FileStatus(kSettingsFileName, "created", error);
}

}  // namespace

TopicSettings SettingsFile::for_topic(int slot, const TopicRecord& topic) const {
    if (state != State::sound || slot < 0 || slot >= kMaxTopics) return {};
    const TopicSettings& stored = slots[static_cast<std::size_t>(slot)];
    // A record written for another topic carries that topic's guard, so its settings do not pass
    // to the topic now in the slot.
    if (stored.guard != settings_guard(topic)) return {};
    return stored;
}

std::string empty_settings_file(const BoardSettings& board) {
    const SettingsHeaderImage header = encode_settings_header(board);
    std::string image(header.begin(), header.end());
    image.resize(kSettingsFileSize, '\0');
    return image;
}

SettingsFile read_settings_file(const std::filesystem::path& directory, Access access, StorageHooks& hooks,
                                FileCalls& calls, bool create) {
    // Not read_write_create, which would make an empty file under the final name instead of
    // reporting it missing for make_settings_file.
    const Access wanted = create ? Access::read_write : access;
    OpenedShared opened = open_shared(directory, kSettingsFileName, wanted, hooks, calls);
    if (opened.missing() && create) {
        if (FileStatus made = make_settings_file(directory, calls); !made.ok()) return unreadable(std::move(made));
        opened = open_shared(directory, kSettingsFileName, wanted, hooks, calls);
    }
    bool writable = access != Access::read_only || create;
    if (!opened.file && writable && (opened.status.error() == EACCES || opened.status.error() == EROFS)) {
        opened = open_shared(directory, kSettingsFileName, Access::read_only, hooks, calls);
        writable = false;
    }
    // Tested before the next line, because a missing file has no opened.file either and would be
    // reported as damaged.
    if (opened.missing()) return {};
    if (!opened.file) return unreadable(std::move(opened.status));
    SharedFile& shared = *opened.file;
    // An empty file is one whose making never got its bytes: no settings, as none.
    if (shared.size() == 0 && !create) return {};
    if (shared.size() == 0) {
        const std::string fresh = empty_settings_file();
        FileStatus made = shared.write_at(0, as_bytes(fresh));
        if (made.ok()) made = shared.sync();
        if (!made.ok()) {
            // Emptied again, so that what a full disk took of it is not left as damage.
            std::error_code ignored;
            // The error_code overload does not throw, and its result is dropped because made
            // already holds the failure to report.
            std::filesystem::resize_file(shared.path(), 0, ignored);
            return unreadable(std::move(made));
        }
    }
    // Any other length is damage, a longer file included; the spans below rely on the full size.
    if (shared.size() != kSettingsFileSize) {
        return damaged(std::to_string(shared.size()) + " bytes, not the " + std::to_string(kSettingsFileSize) +
                       " of a settings file");
    }
    std::vector<std::uint8_t> bytes(kSettingsFileSize);
    const FileStatus read = shared.read_at(0, bytes);
    if (!read.ok()) return unreadable(read);
    const std::optional<BoardSettings> board =
        decode_settings_header(std::span<const std::uint8_t>(bytes).first<kSettingsHeaderSize>());
    if (!board) return damaged("not a settings file of this version (its header is wrong)");
    SettingsFile file;
    file.state = SettingsFile::State::sound;
    file.board = *board;
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const auto record = std::span<const std::uint8_t>(bytes).subspan(slot_settings_position(slot));
        file.slots[static_cast<std::size_t>(slot)] = decode_slot_settings(record.first<kSlotSettingsSize>());
    }
    // The lock moves into the result with the file and lasts as long as it does. shared refers to
    // the moved-from object from here on.
    file.file = std::move(opened.file);
    file.writable = writable;
    file.image = std::move(bytes);
    return file;
}

FileStatus settings_write_refusal(const SettingsFile& file) {
    switch (file.state) {
    case SettingsFile::State::missing: return FileStatus(kSettingsFileName, "written", "it is missing");
    case SettingsFile::State::damaged:
        return FileStatus(kSettingsFileName, "written", "it is damaged (plebix-admin check names why)");
    case SettingsFile::State::sound: break;
    }
    // Checked after the state, since a missing or damaged file is not writable either and would be
    // refused with the wrong reason.
    if (!file.writable) return FileStatus(kSettingsFileName, "written", EACCES);
    return {};
}

namespace {

// Writes after over the bytes at offset, which the image holds as they are in the file.
FileStatus write_over(UndoableWrites& writes, SettingsFile& file, std::uint64_t offset,
                      std::span<const std::uint8_t> after) {
    // Must come first: without a sound file the image is empty and the subspan below would run
    // past it.
    if (file.state != SettingsFile::State::sound) return settings_write_refusal(file);
    const auto before = std::span<std::uint8_t>(file.image).subspan(offset, after.size());
    // Compared before writability is checked, so storing what a read-only file already holds
    // succeeds.
    if (std::equal(after.begin(), after.end(), before.begin())) return {};
    if (FileStatus refusal = settings_write_refusal(file); !refusal.ok()) return refusal;
    writes.write(*file.file, offset, after, before);
    // before is a view into the image, so this copy must follow the write that is handed the old
    // bytes. A second write to the same place then starts from these new ones.
    std::copy(after.begin(), after.end(), before.begin());
    return {};
}

}  // namespace

// slot must lie within 0 to kMaxTopics - 1, as it is not checked here. The decoded copy changes
// only on success, so it stays in step with the image.
FileStatus write_slot_settings(UndoableWrites& writes, SettingsFile& file, int slot, const TopicSettings& settings) {
    FileStatus status = write_over(writes, file, slot_settings_position(slot), encode_slot_settings(settings));
    if (status.ok()) file.slots[static_cast<std::size_t>(slot)] = settings;
    return status;
}

FileStatus write_board_settings(UndoableWrites& writes, SettingsFile& file, const BoardSettings& board) {
    FileStatus status = write_over(writes, file, 0, encode_settings_header(board));
    if (status.ok()) file.board = board;
    return status;
}

}  // namespace plebix
