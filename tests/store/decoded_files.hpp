#pragma once

#include <string>
#include <vector>

#include "store/records.hpp"

namespace plebix::testing {

// Every whole record of a data file's bytes, decoded in file order; a trailing part
// record is left out.
std::vector<TopicRecord> topic_records(const std::string& file);
std::vector<UserRecord> user_records(const std::string& file);

}  // namespace plebix::testing
