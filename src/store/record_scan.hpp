#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "store/file_status.hpp"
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
    // Not ok when the file could not be read.
    template <typename Visit>
    FileStatus each(Visit&& visit) {
        return each(std::forward<Visit>(visit), [](std::int64_t, std::int64_t) {});
    }

    // The same, and with skip_holes passed_over(first, count) for each stretch of records
    // passed over, in order among the visits, so that a caller can count them.
    template <typename Visit, typename PassedOver>
    FileStatus each(Visit&& visit, PassedOver&& passed_over) {
        std::int64_t first = std::min(next_record(0), records_);
        if (first > 0) passed_over(std::int64_t{0}, first);
        while (first < records_) {
            const std::int64_t count = chunk_records(first);
            if (FileStatus read = read_chunk(first, count); !read.ok()) return read;
            for (std::int64_t i = 0; i < count; ++i) {
                const auto record = std::span<const std::uint8_t>(chunk_).subspan(
                    static_cast<std::size_t>(i) * record_size_, record_size_);
                if (!visit(first + i, record)) return {};
            }
            const std::int64_t after = first + count;
            first = std::min(next_record(after), records_);
            if (first > after) passed_over(after, first - after);
        }
        return {};
    }

private:
    // The first record at or after index worth reading: index itself, or with skip_holes
    // the record that holds the next byte of data.
    std::int64_t next_record(std::int64_t index);
    // How many records from first make up the next chunk.
    std::int64_t chunk_records(std::int64_t first) const;
    FileStatus read_chunk(std::int64_t first, std::int64_t count);

    const SharedFile& file_;
    std::size_t record_size_;
    bool skip_holes_;
    std::int64_t records_;
    // Records before this one hold data as far as the last look at the file found.
    std::int64_t data_until_ = 0;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace plebix
