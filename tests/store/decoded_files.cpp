/*
 * Cuts a file's bytes into fixed-size spans and decodes each in turn; the two public functions
 * differ only in record type, size and decoder.
 */
#include "store/decoded_files.hpp"

#include <span>

namespace plebix::testing {
namespace {

template <typename Record, std::size_t N, Record (*decode)(std::span<const std::uint8_t, N>)>
std::vector<Record> decoded(const std::string& file) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    std::vector<Record> records;
    // Testing at + N keeps each span inside the string: with N = 10 and 25 bytes, records start at
    // 0 and 10, and an empty file gives none.
    for (std::size_t at = 0; at + N <= file.size(); at += N) {
        records.push_back(decode(std::span<const std::uint8_t, N>(bytes + at, N)));
    }
    return records;
}

}  // namespace

std::vector<TopicRecord> topic_records(const std::string& file) {
    return decoded<TopicRecord, kTopicRecordSize, decode_topic>(file);
}

std::vector<UserRecord> user_records(const std::string& file) {
    return decoded<UserRecord, kUserRecordSize, decode_user>(file);
}

}  // namespace plebix::testing
