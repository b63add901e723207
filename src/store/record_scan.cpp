/*
 * Turns record numbers into byte ranges for a chunked walk over a data file. The record count is
 * fixed at construction, and each step asks for the next record worth reading, sizes a chunk from
 * it and fills the one reused buffer.
 */
#include "store/record_scan.hpp"

#include <algorithm>

namespace plebix {
namespace {

// About 128 KB: large enough that the system calls cost little beside the copying, small
// enough to stay in the cache.
constexpr std::int64_t kChunkBytes = 128 * 1024;

}  // namespace

RecordScan::RecordScan(const SharedFile& file, std::size_t record_size, bool skip_holes)
    : file_(file),
      record_size_(record_size),
      skip_holes_(skip_holes),
      records_(static_cast<std::int64_t>(file.size() / record_size)) {}

std::int64_t RecordScan::next_record(std::int64_t index) {
    if (!skip_holes_ || index >= records_ || index < data_until_) return index;
    // Rounding outward keeps records that data only partly fills: with 172-byte records, data in
    // bytes 4096 to 8192 gives records 23 up to, not including, 48.
    const SharedFile::DataStretch data = file_.next_data(static_cast<std::uint64_t>(index) * record_size_);
    const auto size = static_cast<std::uint64_t>(record_size_);
    data_until_ = static_cast<std::int64_t>((data.end + size - 1) / size);
    return std::max(index, static_cast<std::int64_t>(data.start / size));
}

std::int64_t RecordScan::chunk_records(std::int64_t first) const {
    // At least one, so a record larger than a chunk still advances the walk.
    const std::int64_t per_chunk = std::max<std::int64_t>(1, kChunkBytes / static_cast<std::int64_t>(record_size_));
    return std::min(per_chunk, records_ - first);
}

FileStatus RecordScan::read_chunk(std::int64_t first, std::int64_t count) {
    chunk_.resize(static_cast<std::size_t>(count) * record_size_);
    return file_.read_at(static_cast<std::uint64_t>(first) * record_size_, chunk_);
}

}  // namespace plebix
