#pragma once

#include <string>
#include <string_view>

namespace plebix {

// What became of a piece of work on a data file: ok, or which file let the store down,
// what could not be done to it and why (the errno, or a reason of the store's own when no
// system call failed). The store hands it up as it is; the door's dialogues and
// plebix-admin turn it into their one line with message().
class FileStatus {
public:
    FileStatus() = default;  // ok
    FileStatus(std::string_view file_name, std::string_view failed_action, int error);
    FileStatus(std::string_view file_name, std::string_view failed_action, std::string_view reason);

    bool ok() const { return file_name_.empty(); }
    const std::string& file_name() const { return file_name_; }
    // The errno of the failed call; 0 when ok or when the reason is the store's own.
    int error() const { return error_; }

    // "VOTES.DAT could not be written: No space left on device"; empty when ok.
    std::string message() const;

private:
    std::string file_name_;
    std::string failed_action_;
    std::string reason_;  // empty when error_ says why
    int error_ = 0;
};

}  // namespace plebix
