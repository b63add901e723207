#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/shared_file.hpp"

namespace plebix {

// Walks the whole records of a data file front to back, a bounded chunk at a time, so
// that a file of any length is read in a few tens of kilobytes of memory. A trailing part
// record is never visited.
class RecordScan {
public:
    // With skip_holes, regions the file holds no data in (the holes of a sparse file) are
    // passed over: the caller promises that an all-zero record is of no interest to it.
    RecordScan(const SharedFile& file, std::size_t record_size, bool skip_holes);

    std::int64_t records() const { return records_; }

    // Calls visit(index, record bytes) for every record in order until it returns false.
    // false when the file could not be read (errno tells why).
    template <typename Visit>
    bool each(Visit&& visit) {
        std::int64_t first = next_record(0);
        while (first < records_) {
            const std::int64_t count = read_chunk(first);
            if (count < 0) return false;
            for (std::int64_t i = 0; i < count; ++i) {
                const auto record = std::span<const std::uint8_t>(chunk_).subspan(
                    static_cast<std::size_t>(i) * record_size_, record_size_);
                if (!visit(first + i, record)) return true;
            }
            first = next_record(first + count);
        }
        return true;
    }

private:
    // The first record at or after index worth reading: index itself, or with skip_holes
    // the record that holds the next byte of data.
    std::int64_t next_record(std::int64_t index);
    // Reads up to a chunk of records from first; how many, or -1 on a failed read.
    std::int64_t read_chunk(std::int64_t first);

    const SharedFile& file_;
    std::size_t record_size_;
    bool skip_holes_;
    std::int64_t records_;
    // Records before this one hold data as far as the last look at the file found.
    std::int64_t data_until_ = 0;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace plebix
