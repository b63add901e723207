#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "store/records.hpp"

namespace plebix {

// A 64-bit hash of a record's caller, the two names as same_caller compares them: two
// records of one caller always hash alike, two callers almost never.
std::uint64_t caller_hash(std::span<const std::uint8_t, kUserRecordSize> image);
// same_caller for two records as stored.
bool same_caller_images(std::span<const std::uint8_t, kUserRecordSize> a,
                        std::span<const std::uint8_t, kUserRecordSize> b);

// The first record of every caller seen so far, by caller_hash alone: 12 bytes a caller,
// no name kept. A hash met before is only a candidate, which the caller of find_or_add
// confirms by comparing the records, so that two callers whose hashes collide stay apart.
class FirstRecords {
public:
    // The first record of the caller of record, when one was added before with the same
    // hash and is_same(that record) confirms it; otherwise record is added as the first of
    // its caller and nothing is returned. Records past the 4,294,967,294th (a file of
    // 740 GB) are looked up but never added.
    // Room for callers without growing, which would hold the old table and the new at once.
    void reserve(std::size_t callers);
    // Starts loading the place of hash into the cache, for a find_or_add soon after.
    void prefetch(std::uint64_t hash) const {
        if (size_ != 0) __builtin_prefetch(&slots_[home(hash)]);
    }

    template <typename IsSame>
    std::optional<std::int64_t> find_or_add(std::uint64_t hash, std::int64_t record, IsSame&& is_same) {
        if ((used_ + 1) * 4 > size_ * 3) grow(size_ * 2);
        const Slot wanted = slot_for(hash, 0);
        for (std::size_t at = home(hash);; at = after(at)) {
            Slot& slot = slots_[at];
            if (slot.record_plus_one == 0) {
                if (record >= kNoRecord) return std::nullopt;
                slot = slot_for(hash, static_cast<std::uint32_t>(record + 1));
                ++used_;
                return std::nullopt;
            }
            if (slot.hash_high == wanted.hash_high && slot.hash_low == wanted.hash_low) {
                const std::int64_t first = slot.record_plus_one - 1;
                if (is_same(first)) return first;
            }
        }
    }

private:
    // Three 32-bit words keep a slot at 12 bytes where a 64-bit member would pad it to 16.
    struct Slot {
        std::uint32_t hash_high = 0;
        std::uint32_t hash_low = 0;
        std::uint32_t record_plus_one = 0;  // 0: the slot is free
    };
    static constexpr std::int64_t kNoRecord = 0xFFFFFFFF;

    static Slot slot_for(std::uint64_t hash, std::uint32_t record_plus_one) {
        return {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(hash), record_plus_one};
    }
    // Where a hash's search starts: its low 32 bits scaled to the table, whose size need not
    // be a power of two, so that a reserved table is no more than a third larger than asked.
    std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>((hash & 0xFFFFFFFFu) * size_ >> 32); }
    std::size_t after(std::size_t at) const { return at + 1 == size_ ? 0 : at + 1; }
    // Throws std::bad_alloc when the memory cannot be had.
    void grow(std::size_t slots);
    // The slots moved into a new table of this size; false, and nothing changed, when the
    // memory cannot be had.
    bool move_to(std::size_t slots);

    // Fresh pages from the kernel, all zero (every slot free) and resident only once
    // touched, in huge pages where the system gives them: a lookup lands anywhere in
    // tens of megabytes, and with small pages nearly every one would miss the TLB too.
    struct Unmap {
        std::size_t bytes;
        void operator()(Slot* slots) const;
    };
    std::unique_ptr<Slot[], Unmap> slots_;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

}  // namespace plebix
