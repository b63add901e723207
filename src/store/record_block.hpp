#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "store/file_status.hpp"
#include "store/records.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// The whole records at the start of an open data file, read in one go. A trailing part
// record is left out, and so is every record past limit.
class RecordBlock {
public:
    // A block that could not be read holds no records, and status() says why.
    static RecordBlock read(const SharedFile& file, std::size_t record_size, int limit);

    const FileStatus& status() const { return status_; }
    int count() const { return count_; }
    std::span<const std::uint8_t> record(int index) const {
        return std::span(bytes_).subspan(static_cast<std::size_t>(index) * record_size_, record_size_);
    }

private:
    RecordBlock(std::vector<std::uint8_t> bytes, std::size_t record_size, int count, FileStatus status)
        : bytes_(std::move(bytes)), record_size_(record_size), count_(count), status_(std::move(status)) {}

    std::vector<std::uint8_t> bytes_;
    std::size_t record_size_;
    int count_;
    FileStatus status_;
};

// How many whole records of record_size a file of file_size bytes holds, at most limit.
// The user index is walked with RecordScan instead, whatever its length.
int whole_records(std::uint64_t file_size, std::size_t record_size, int limit);

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(std::span<const std::uint8_t> bytes) {
    return bytes.first<N>();
}

}  // namespace plebix
