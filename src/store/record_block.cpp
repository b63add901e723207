/*
 * Reads the leading whole records of a file into one buffer sized from the file's length and the
 * caller's limit.
 */
#include "store/record_block.hpp"

#include <algorithm>

namespace plebix {

int whole_records(std::uint64_t file_size, std::size_t record_size, int limit) {
    // The minimum is taken in 64 bits before narrowing, so a huge file cannot overflow the int.
    return static_cast<int>(std::min<std::uint64_t>(file_size / record_size, static_cast<std::uint64_t>(limit)));
}

RecordBlock RecordBlock::read(const SharedFile& file, std::size_t record_size, int limit) {
    const int count = whole_records(file.size(), record_size, limit);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * record_size);
    FileStatus status = file.read_at(0, bytes);
    if (!status.ok()) return RecordBlock({}, record_size, 0, std::move(status));
    return RecordBlock(std::move(bytes), record_size, count, {});
}

}  // namespace plebix
