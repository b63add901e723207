#include "store/record_block.hpp"

#include <algorithm>

namespace plebix {

int whole_records(std::uint64_t file_size, std::size_t record_size, int limit) {
    return static_cast<int>(std::min<std::uint64_t>(file_size / record_size, static_cast<std::uint64_t>(limit)));
}

std::optional<RecordBlock> RecordBlock::read(const SharedFile& file, std::size_t record_size, int limit) {
    const int count = whole_records(file.size(), record_size, limit);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * record_size);
    if (!file.read_at(0, bytes)) return std::nullopt;
    return RecordBlock(std::move(bytes), record_size, count);
}

}  // namespace plebix
