#pragma once

#include <filesystem>
#include <ostream>

#include "store/storage_hooks.hpp"

namespace plebix {

// Where a command works and talks: the directory of the data files, the waits for a
// held file, the command's own output and the sysop's messages.
struct AdminContext {
    std::filesystem::path directory;
    StorageHooks& hooks;
    std::ostream& out;
    std::ostream& err;
};

}  // namespace plebix
