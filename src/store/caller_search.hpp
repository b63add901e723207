#pragma once

#include <string_view>

#include "store/record_block.hpp"

namespace plebix {

// The index of the first whole record of USER_IDX.DAT that belongs to the caller (see
// same_caller), or -1. Later records for the same caller are never read or written.
int find_caller(const RecordBlock& users, std::string_view first_name, std::string_view last_name);

}  // namespace plebix
