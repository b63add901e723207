/*
 * Keeps a failure as its separate parts and joins them into a sentence only when message() is
 * called.
 */
#include "store/file_status.hpp"

#include <system_error>

namespace plebix {

FileStatus::FileStatus(std::string_view file_name, std::string_view failed_action, int error)
    : file_name_(file_name), failed_action_(failed_action), error_(error) {}

FileStatus::FileStatus(std::string_view file_name, std::string_view failed_action, std::string_view reason)
    : file_name_(file_name), failed_action_(failed_action), reason_(reason) {}

std::string FileStatus::message() const {
    // ok() looks at the file name alone, so a status built with an empty name counts as ok.
    if (ok()) return {};
    return file_name_ + " could not be " + failed_action_ + ": " +
           (reason_.empty() ? std::generic_category().message(error_) : reason_);
}

}  // namespace plebix
