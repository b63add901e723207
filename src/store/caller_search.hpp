#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/file_status.hpp"
#include "store/records.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// A caller's two names as a record would store them, matched against a record's raw
// bytes exactly as same_caller matches the decoded names, without decoding the record.
class CallerName {
public:
    CallerName(std::string_view first_name, std::string_view last_name);
    bool matches(std::span<const std::uint8_t> record) const;

private:
    // One name and a quick test of a field's first eight bytes: with the 0x20 bit of
    // every byte set, two bytes that differ only in case agree, so a field that fails
    // the test cannot hold the name, and only one that passes is compared in full.
    struct Key {
        explicit Key(std::string_view name);
        bool matches(std::span<const std::uint8_t> record, std::size_t offset) const;

        std::string key;  // name_key of the name
        std::uint64_t prefix = 0;
        std::uint64_t mask = 0;
    };
    Key first_;
    Key last_;
};

struct FoundCaller {
    std::int64_t index = -1;   // the caller's record, or -1 when the file holds none
    UserImage image{};         // its bytes, when found
    std::int64_t records = 0;  // whole records in the file
    FileStatus read;           // not ok when the file could not be read
};

// The first whole record of USER_IDX.DAT that belongs to the caller, read in bounded
// chunks. Later records for the same caller are never read or written.
FoundCaller find_caller(const SharedFile& users, const CallerName& name);

// The same, first trying the record at kept (where the caller's record was found
// before) with one read: records never move, but another process may have rewritten the
// file meanwhile, so the names there decide.
FoundCaller find_caller(const SharedFile& users, const CallerName& name, std::int64_t kept);

}  // namespace plebix
