#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_calls.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

inline constexpr std::string_view kJournalFileName = "VOTES.JNL";

// The data files a change, a replay or a clear of the journal may write: the ones the
// caller holds, and any other the journal names, opened (and locked) on demand.
class JournalFiles {
public:
    JournalFiles(std::filesystem::path directory, StorageHooks& hooks, FileCalls& calls);
    JournalFiles(const JournalFiles&) = delete;
    JournalFiles& operator=(const JournalFiles&) = delete;

    // A file the caller holds open read-write, under its lock.
    void hold(SharedFile& file) { held_.push_back(&file); }
    // The file of that name: held, or opened read-write now; nullptr with status when it
    // cannot be had (with an ok status when it does not exist).
    SharedFile* get(std::string_view name, FileStatus& status);

private:
    std::filesystem::path directory_;
    StorageHooks& hooks_;
    FileCalls& calls_;
    std::vector<SharedFile*> held_;
    std::deque<SharedFile> opened_;  // a deque, so that pointers to them stay valid
};

// One write of a change: the bytes and what they replace, as read under the lock.
struct PlannedWrite {
    SharedFile* file;
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> before;
};

// What became of a change handed to the journal.
enum class JournalOutcome {
    stored,     // in the files and, through the journal, on the disk
    undone,     // nothing of it stays: see the status
    left_over,  // it failed and could not be taken back whole; the journal finishes it
                // when the files are next held
};

// VOTES.JNL: the redo journal that makes every change to the data files whole or absent
// after a crash at any instant. Its layout is in records.hpp. It is read and written only
// under VOTES.DAT's lock, by every node and by plebix-admin.
//
// A change is written to the journal as one record of every write it makes and synced
// before the first byte reaches a data file; then the writes are made, and the record is
// marked applied (not synced). The data files are not synced per change: the journal
// holds the change until its next clear, which syncs every file its records name and
// then ends the chain. A clear comes when the journal has grown past kClearAfterBytes,
// after a replay, and after a failed change.
//
// Whoever holds the lock next settles the journal before reading: a record not marked
// applied (its writer died in the middle), or any record written before the machine last
// started (the page cache and with it unsynced writes are gone), is written again into
// its files, and the journal is cleared. Writing a record again is harmless: its bytes
// are those the files should hold, and no later change can have been made after it
// without settling it first.
class ChangeJournal {
public:
    static constexpr std::uint64_t kClearAfterBytes = 64 * 1024;
    // The journal's length from its creation: the records of kClearAfterBytes and a
    // large change after them. A larger change lengthens it.
    static constexpr std::uint64_t kCapacity = 2 * kClearAfterBytes;

    // The journal beside topics (VOTES.DAT, held read-write under its lock), created with
    // its mode and group and kCapacity zero bytes when missing (unless not create), and its
    // chain read. Nothing when it cannot be opened (status says why) or is missing.
    static std::optional<ChangeJournal> open(const SharedFile& topics, FileCalls& calls, FileStatus& status,
                                             bool create = true);

    // Finishes what a crashed holder left, as above. Not ok when a file could not be
    // written or synced; the change to come must then not be made.
    FileStatus settle(JournalFiles& files);
    // Syncs every file the journal names and empties it.
    FileStatus clear(JournalFiles& files);
    // Makes the writes as one change, as above. status says what failed.
    JournalOutcome apply(JournalFiles& files, std::span<const PlannedWrite> writes, FileStatus& status);

    // Whether the chain holds any record, for tests and tools.
    bool empty() const { return tail_ == 0; }

private:
    explicit ChangeJournal(SharedFile file) : file_(std::move(file)) {}

    struct Record {
        std::uint64_t offset;
        std::uint32_t length;
        bool applied;
        bool this_boot;
    };
    // Reads the chain: records_, tail_, epoch_.
    void read_chain();
    // The record's entries as written; nothing when its checksum fails.
    std::optional<std::vector<std::uint8_t>> read_body(const Record& record) const;
    FileStatus replay(JournalFiles& files, const std::vector<std::uint8_t>& record, std::vector<SharedFile*>& written);
    // Ends the chain at offset: the record there no longer counts.
    FileStatus cut_at(std::uint64_t offset);

    SharedFile file_;
    std::vector<Record> records_;
    std::uint64_t tail_ = 0;
    std::uint64_t epoch_ = 0;
};

// The machine's boot, as the kernel names it; empty when it cannot be read.
std::string machine_boot_id();

}  // namespace plebix
