#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/file_status.hpp"
#include "store/records.hpp"
#include "store/settings_file.hpp"
#include "store/shared_file.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

// The two data files as the tool holds them: VOTES.DAT taken first, then USER_IDX.DAT,
// both kept until this goes, so that what is read from them is one moment's picture and
// what is written is written against it. Either may be missing.
struct HeldDataFiles {
    std::optional<SharedFile> topics;
    std::optional<SharedFile> users;
    SettingsFile settings;  // VOTES.EXT, read under VOTES.DAT's lock; missing without VOTES.DAT
    FileStatus status;      // not ok: a file exists but could not be opened; nothing is held
};

// with_users false holds VOTES.DAT alone.
HeldDataFiles hold_data_files(const std::filesystem::path& directory, Access access, StorageHooks& hooks,
                              bool with_users, FileCalls& calls = system_file_calls());

struct DataFileShape {
    bool present = false;
    std::uint64_t size = 0;
};

// What the files held, decoded.
struct DataSnapshot {
    DataFileShape topic_file;
    DataFileShape user_file;
    // VOTES.DAT's first records, at most 50 whole ones: topics[s] is slot s. USER_IDX.DAT,
    // of any length, is walked where it is held (user_file_survey.hpp), never kept.
    std::vector<TopicRecord> topics;
    // VOTES.EXT as read, without its file.
    SettingsFile::State settings_state = SettingsFile::State::missing;
    std::string settings_damage;
    BoardSettings board;
    std::array<TopicSettings, kMaxTopics> slot_settings{};  // as stored, guards unchecked

    // The settings of the topic in slot: its record's when the guard is the topic's.
    TopicSettings settings_of(int slot) const;

    // The topic in slot, when the slot exists and is in use.
    const TopicRecord* topic_in_slot(int slot) const;
    // The slots in use in order: the number a caller sees for topic_slots()[i] is i + 1.
    std::vector<int> topic_slots() const;
};

struct SnapshotRead {
    std::optional<DataSnapshot> snapshot;
    FileStatus status;  // not ok when a file could not be read
};

SnapshotRead read_snapshot(const HeldDataFiles& files);

// The text naming a topic in every message of the tool.
std::string topic_label(const DataSnapshot& snapshot, int slot);

}  // namespace plebix
