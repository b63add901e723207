#pragma once

#include <string>
#include <string_view>

namespace plebix {

// The one line a caller or the sysop sees when a data file lets the store down, naming
// the file, what could not be done to it and why: "VOTES.DAT could not be written: No
// space left on device".
std::string file_problem_line(std::string_view file_name, std::string_view failed_action, int error);
std::string file_problem_line(std::string_view file_name, std::string_view failed_action,
                              std::string_view reason);

}  // namespace plebix
