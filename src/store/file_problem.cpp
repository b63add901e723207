/*
 * Builds the one-line failure text; the errno form turns the number into words and hands them to
 * the other form.
 */
#include "store/file_problem.hpp"

#include <system_error>

namespace plebix {

std::string file_problem_line(std::string_view file_name, std::string_view failed_action, int error) {
    // message() returns a std::string, which selects the string_view overload, so this does not
    // recurse.
    return file_problem_line(file_name, failed_action, std::generic_category().message(error));
}

std::string file_problem_line(std::string_view file_name, std::string_view failed_action,
                              std::string_view reason) {
    std::string line(file_name);
    line += " could not be ";
    line += failed_action;
    line += ": ";
    line += reason;
    return line;
}

}  // namespace plebix
