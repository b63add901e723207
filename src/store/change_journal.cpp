/*
 * Keeps a chain of checksummed redo records in one file and carries their bytes into the data
 * files. Opening the journal reads the chain from offset 0, which sets records_, tail_ and epoch_.
 * settle has to run before apply, because apply appends at tail_ without looking for unfinished
 * records. apply syncs its record before it touches a data file, and puts the old bytes back when
 * a write fails. clear syncs the data files and then wipes only the first magic, so old record
 * bytes stay behind it and the epoch keeps them out of the next chain.
 */
#include "store/change_journal.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "store/records.hpp"

namespace plebix {
namespace {

namespace layout = journal_layout;

// Goes from the highest byte down, so each shift moves up what was already read: the bytes 34 12
// give 0x12, then 0x1234. The caller ensures that size is at most 8 and that the field lies inside
// bytes.
std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void put_le(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 32-bit FNV-1a. The unsigned multiplication wraps, as the hash intends.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
    return hash;
}

// The checksum leaves out its own field, the applied mark, which is set later, and the
// boot, which only says when: a record taken for an older boot's is written again, which
// is harmless.
std::uint32_t record_checksum(std::vector<std::uint8_t> record) {
    // record is a copy, so the caller's bytes keep these fields. Writer and reader zero the same
    // ones, so the sum still agrees once the applied mark is set.
    put_le(record, layout::kChecksumAt, 0, 4);
    put_le(record, layout::kAppliedAt, 0, 4);
    std::fill_n(record.begin() + layout::kBootIdAt, layout::kBootIdField, std::uint8_t{0});
    return fnv1a(record);
}

std::uint64_t fresh_epoch() {
    std::uint64_t epoch = 0;
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel has no randomness ready;
    // clock and process id then serve. The value only has to differ from that of earlier chains.
    if (::getrandom(&epoch, sizeof epoch, GRND_NONBLOCK) != sizeof epoch) {
        epoch = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                static_cast<std::uint64_t>(::getpid()) << 40;
    }
    return epoch;
}

std::string text_of(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

// Writes no NUL itself: the buffer must start zeroed, as in apply, and at most field - 1 bytes are
// copied, so the last byte stays zero.
void put_text(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text, std::size_t field) {
    std::copy_n(text.begin(), std::min(text.size(), field - 1), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// bytes points into the record the entry was read from, so that record must outlive the entry;
// file_name is a copy.
struct Entry {
    std::string file_name;
    std::uint64_t offset;
    std::span<const std::uint8_t> bytes;
};

// The entries of a record whose checksum held; an entry that runs past the record ends them.
std::vector<Entry> entries_of(std::span<const std::uint8_t> record) {
    std::vector<Entry> entries;
    const auto count = read_le(record, layout::kEntryCountAt, 4);
    std::size_t at = layout::kRecordHeaderSize;
    for (std::uint64_t i = 0; i < count && at + layout::kEntryHeaderSize <= record.size(); ++i) {
        const auto size = read_le(record, at + layout::kEntrySizeAt, 4);
        // The loop condition has made sure the entry header fits, so this subtraction cannot wrap,
        // whereas adding an outsized size to at is never tried.
        if (size > record.size() - at - layout::kEntryHeaderSize) break;
        entries.push_back({text_of(record.subspan(at, layout::kFileNameField)),
                           read_le(record, at + layout::kEntryOffsetAt, 8),
                           record.subspan(at + layout::kEntryHeaderSize, size)});
        at += layout::kEntryHeaderSize + size;
    }
    return entries;
}

void add_once(std::vector<SharedFile*>& files, SharedFile* file) {
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
}

}  // namespace

std::string machine_boot_id() {
    // The boot does not change while the process runs.
    static const std::string boot = [] {
        // If this cannot be read, id stays empty; read_chain then counts no record as this boot's,
        // and settle writes them all again.
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        // Cut to what put_text can store, so that the comparison in read_chain is between equal
        // lengths.
        return id.substr(0, layout::kBootIdField - 1);
    }();
    return boot;
}

JournalFiles::JournalFiles(std::filesystem::path directory, StorageHooks& hooks, FileCalls& calls)
    : directory_(std::move(directory)), hooks_(hooks), calls_(calls) {}

// Held files are searched first, so one the caller already has is not opened a second time. status
// is set only when a file is opened here, so callers pass in a fresh one.
SharedFile* JournalFiles::get(std::string_view name, FileStatus& status) {
    for (SharedFile* file : held_) {
        if (file->name() == name) return file;
    }
    for (SharedFile& file : opened_) {
        if (file.name() == name) return &file;
    }
    OpenedShared opened = open_shared(directory_, name, Access::read_write, hooks_, calls_);
    status = opened.status;
    if (!opened.file) return nullptr;
    opened_.push_back(std::move(*opened.file));
    return &opened_.back();
}

std::optional<ChangeJournal> ChangeJournal::open(const SharedFile& topics, FileCalls& calls, FileStatus& status,
                                                 bool create) {
    OpenedShared opened = open_companion(topics, kJournalFileName, create, calls);
    status = opened.status;
    if (!opened.file) return std::nullopt;
    ChangeJournal journal(std::move(*opened.file));
    // Written out once: a record then never needs a new block, so a full disk still takes
    // votes, and the journal's sync never has the file's size to commit as well.
    const std::uint64_t size = journal.file_.size();
    // Only the missing end is filled: a file of 1000 bytes gets kCapacity - 1000 zeros from offset
    // 1000, and records already there stay. A longer file is left as it is.
    if (size < kCapacity) {
        const std::vector<std::uint8_t> zeros(kCapacity - size);
        status = journal.file_.write_at(size, zeros);
        if (status.ok()) status = journal.file_.sync();
        if (!status.ok()) return std::nullopt;
    }
    journal.read_chain();
    return journal;
}

void ChangeJournal::read_chain() {
    records_.clear();
    const std::uint64_t size = file_.size();
    const std::string boot = machine_boot_id();
    std::uint64_t offset = 0;
    std::array<std::uint8_t, layout::kRecordHeaderSize> header{};
    while (offset + header.size() <= size && file_.read_at(offset, header).ok()) {
        if (!std::equal(layout::kMagic.begin(), layout::kMagic.end(), header.begin())) break;
        if (read_le(header, layout::kVersionAt, 2) != layout::kVersion) break;
        const std::uint64_t epoch = read_le(header, layout::kEpochAt, 8);
        // The first record sets the epoch and the rest must share it. Without this, a new first
        // record of 200 bytes would lead on to an old second record still lying at offset 200,
        // whose sequence number fits.
        if (!records_.empty() && epoch != epoch_) break;
        if (read_le(header, layout::kSequenceAt, 4) != records_.size()) break;
        const auto length = static_cast<std::uint32_t>(read_le(header, layout::kLengthAt, 4));
        // The lower bound also makes the loop advance. size - offset cannot wrap, since the header
        // was found to fit.
        if (length < header.size() || length > size - offset) break;
        epoch_ = epoch;
        const std::string written_boot = text_of(std::span(header).subspan(layout::kBootIdAt, layout::kBootIdField));
        // Only the header has been looked at so far; the checksum is tested in read_body, when the
        // entries are needed.
        records_.push_back(
            {offset, length, read_le(header, layout::kAppliedAt, 4) == 1, !boot.empty() && written_boot == boot});
        offset += length;
    }
    tail_ = offset;
    if (records_.empty()) epoch_ = fresh_epoch();
}

std::optional<std::vector<std::uint8_t>> ChangeJournal::read_body(const Record& record) const {
    std::vector<std::uint8_t> bytes(record.length);
    if (!file_.read_at(record.offset, bytes).ok()) return std::nullopt;
    if (read_le(bytes, layout::kChecksumAt, 4) != record_checksum(bytes)) return std::nullopt;
    return bytes;
}

// Entries hold whole new bytes, not differences, so a replay that stopped halfway can start over
// from the first entry.
FileStatus ChangeJournal::replay(JournalFiles& files, const std::vector<std::uint8_t>& record,
                                 std::vector<SharedFile*>& written) {
    for (const Entry& entry : entries_of(record)) {
        FileStatus status;
        SharedFile* file = files.get(entry.file_name, status);
        if (!file) {
            if (!status.ok()) return status;
            continue;  // a file that is gone has nothing left to finish
        }
        if (const FileStatus wrote = file->write_at(entry.offset, entry.bytes); !wrote.ok()) return wrote;
        add_once(written, file);
    }
    return {};
}

FileStatus ChangeJournal::settle(JournalFiles& files) {
    // Everything from the first unfinished record on is written again, applied or not. If record 0
    // puts 5 at an offset and record 1 later puts 7 there, replaying record 0 alone would bring
    // back the 5.
    const auto first = std::find_if(records_.begin(), records_.end(),
                                    [](const Record& record) { return !record.applied || !record.this_boot; });
    if (first == records_.end()) return {};
    std::vector<SharedFile*> written;
    for (auto record = first; record != records_.end(); ++record) {
        const auto body = read_body(*record);
        // A record cut short was never synced, so none of its writes were made.
        if (!body) break;
        // Returning before clear leaves the chain in place, so the next settle can try again.
        if (const FileStatus status = replay(files, *body, written); !status.ok()) return status;
    }
    return clear(files);
}

FileStatus ChangeJournal::clear(JournalFiles& files) {
    if (records_.empty() && tail_ == 0) return {};
    std::vector<SharedFile*> named;
    for (const Record& record : records_) {
        const auto body = read_body(record);
        if (!body) break;
        for (const Entry& entry : entries_of(*body)) {
            FileStatus status;
            if (SharedFile* file = files.get(entry.file_name, status))
                add_once(named, file);
            else if (!status.ok())
                return status;
        }
    }
    // These syncs must come before the cut: until the data files are on the disk, the records are
    // the only lasting copy of the changes.
    for (SharedFile* file : named) {
        if (const FileStatus synced = file->sync(); !synced.ok()) return synced;
    }
    if (const FileStatus cut = cut_at(0); !cut.ok()) return cut;
    records_.clear();
    tail_ = 0;
    epoch_ = fresh_epoch();
    return {};
}

// Zeros over the magic are enough, since read_chain stops at the first header without it. The sync
// keeps the record from coming back after a crash.
FileStatus ChangeJournal::cut_at(std::uint64_t offset) {
    const std::array<std::uint8_t, layout::kMagic.size()> nothing{};
    FileStatus status = file_.write_at(offset, nothing);
    if (status.ok()) status = file_.sync();
    return status;
}

JournalOutcome ChangeJournal::apply(JournalFiles& files, std::span<const PlannedWrite> writes, FileStatus& status) {
    if (writes.empty()) return JournalOutcome::stored;
    // Done before the new record exists, so a failure here has changed nothing of this change and
    // counts as undone.
    if (tail_ >= kClearAfterBytes) {
        status = clear(files);
        if (!status.ok()) return JournalOutcome::undone;
    }
    std::size_t length = layout::kRecordHeaderSize;
    for (const PlannedWrite& write : writes) length += layout::kEntryHeaderSize + write.bytes.size();
    std::vector<std::uint8_t> record(length);
    std::copy(layout::kMagic.begin(), layout::kMagic.end(), record.begin());
    put_le(record, layout::kVersionAt, layout::kVersion, 2);
    put_le(record, layout::kEpochAt, epoch_, 8);
    // The record's place in the chain, counted from 0, which read_chain compares with the number
    // of records before it.
    put_le(record, layout::kSequenceAt, records_.size(), 4);
    put_le(record, layout::kEntryCountAt, writes.size(), 4);
    put_le(record, layout::kLengthAt, length, 4);
    put_text(record, layout::kBootIdAt, machine_boot_id(), layout::kBootIdField);
    std::size_t at = layout::kRecordHeaderSize;
    for (const PlannedWrite& write : writes) {
        put_text(record, at, write.file->name(), layout::kFileNameField);
        put_le(record, at + layout::kEntryOffsetAt, write.offset, 8);
        put_le(record, at + layout::kEntrySizeAt, write.bytes.size(), 4);
        std::copy(write.bytes.begin(), write.bytes.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(at + layout::kEntryHeaderSize));
        at += layout::kEntryHeaderSize + write.bytes.size();
    }
    // Taken last, when every other field is filled in. The applied mark is still 0, so a crash
    // from here on leads to a replay.
    put_le(record, layout::kChecksumAt, record_checksum(record), 4);

    const std::uint64_t offset = tail_;
    status = file_.write_at(offset, record);
    if (status.ok()) status = file_.sync();
    if (!status.ok()) {
        // The record may be whole in the page cache, or even on the disk: it must not be
        // finished later, since the caller hears that nothing was stored.
        return cut_at(offset).ok() ? JournalOutcome::undone : JournalOutcome::left_over;
    }

    for (std::size_t done = 0; done < writes.size(); ++done) {
        const PlannedWrite& write = writes[done];
        status = write.file->write_at(write.offset, write.bytes);
        if (status.ok()) continue;
        // Taken back, the last write first, and synced before the record is cut: until the
        // files hold their old bytes on the disk, the record is what makes them whole.
        bool whole = true;
        std::vector<SharedFile*> rewritten;
        std::vector<std::uint8_t> now;
        // Starts at the failed write itself, which may have got part of its bytes out: if
        // writes[2] fails, 2, 1 and 0 are looked at.
        for (std::size_t i = done + 1; i-- > 0;) {
            const PlannedWrite& undo = writes[i];
            // Only bytes a write reached are written again: on a full or failing disk the
            // fewer writes the better, and a write refused whole changed nothing.
            now.resize(undo.before.size());
            if (undo.file->read_at(undo.offset, now).ok() && now == undo.before) continue;
            if (!undo.file->write_at(undo.offset, undo.before).ok()) whole = false;
            add_once(rewritten, undo.file);
        }
        for (SharedFile* file : rewritten) {
            if (!file->sync().ok()) whole = false;
        }
        // The record is cut only when every old byte is back and synced. Otherwise it stays,
        // unmarked, and a later settle completes the change. tail_ has not moved, so after an undo
        // the next record takes the same offset.
        if (whole && cut_at(offset).ok()) return JournalOutcome::undone;
        return JournalOutcome::left_over;
    }
    // The number 1, low byte first, as read_chain expects it.
    const std::array<std::uint8_t, 4> applied = {1, 0, 0, 0};
    // Not synced: a mark lost in a crash only makes the next holder write the record again.
    file_.write_at(offset + layout::kAppliedAt, applied);
    file_.forget_unsynced_writes();
    for (const PlannedWrite& write : writes) write.file->forget_unsynced_writes();
    records_.push_back({offset, static_cast<std::uint32_t>(length), true, true});
    // Moved only on success, together with records_, so that offset and sequence number of the
    // next record agree.
    tail_ = offset + length;
    return JournalOutcome::stored;
}

}  // namespace plebix
