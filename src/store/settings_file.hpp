#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_calls.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"
#include "store/storage_hooks.hpp"
#include "store/topic_settings.hpp"

namespace plebix {

class UndoableWrites;

inline constexpr std::string_view kSettingsFileName = "VOTES.EXT";

// VOTES.EXT as read under VOTES.DAT's lock, and held (open) while that lock is.
struct SettingsFile {
    enum class State { missing, sound, damaged };
    State state = State::missing;
    // damaged: why, in words for the sysop ("VOTES.EXT: ...").
    std::string damage;
    // damaged because it could not be opened or read: what failed. A change refuses to go
    // on without settings it cannot read; a screen shows the topics without them.
    FileStatus unreadable;
    BoardSettings board;
    std::array<TopicSettings, kMaxTopics> slots{};  // as stored, guards unchecked
    std::optional<SharedFile> file;                 // sound: open
    bool writable = false;                          // sound and opened for writing
    std::vector<std::uint8_t> image;                // sound: the file's bytes as they now stand

    // The settings of topic as VOTES.DAT holds it in slot: the slot's record when its
    // guard is the topic's, else nothing set.
    TopicSettings for_topic(int slot, const TopicRecord& topic) const;
};

// REQUIRES: the caller holds VOTES.DAT's lock, and keeps it while the result is held.
// A file that cannot be opened or read is damaged (it is not to be written over), one
// that does not exist missing; with create, a missing one is made empty (synced) first.
// A file asked for read_write that only lets itself be read is read, not writable: a
// sysop's read-only VOTES.EXT still closes and seals topics.
SettingsFile read_settings_file(const std::filesystem::path& directory, Access access, StorageHooks& hooks,
                                FileCalls& calls, bool create = false);

// Why a change that must write to the file cannot: ok when it is sound and writable.
FileStatus settings_write_refusal(const SettingsFile& file);

// Rewrites slot's record as settings, keeping what it replaced in writes. Writes
// nothing when the record already holds them; refused as settings_write_refusal says
// when it does not.
FileStatus write_slot_settings(UndoableWrites& writes, SettingsFile& file, int slot, const TopicSettings& settings);
// The same for the header's board settings.
FileStatus write_board_settings(UndoableWrites& writes, SettingsFile& file, const BoardSettings& board);

// A fresh VOTES.EXT image: the header and every record empty.
std::string empty_settings_file(const BoardSettings& board = {});

}  // namespace plebix
