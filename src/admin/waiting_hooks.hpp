#pragma once

#include <ostream>
#include <string_view>

#include "store/storage_hooks.hpp"

namespace plebix {

// The tool's side of a wait for a file another process holds: one line to the sysop per
// wait, then nothing more to check. The sysop ends a wait that never clears with ^C.
class WaitingHooks : public StorageHooks {
public:
    explicit WaitingHooks(std::ostream& messages) : messages_(messages) {}
    void waiting_for_file(std::string_view file_name) override;
    void still_waiting() override {}

private:
    std::ostream& messages_;
};

}  // namespace plebix
