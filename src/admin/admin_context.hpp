#pragma once

#include <filesystem>
#include <ostream>

#include "store/file_calls.hpp"
#include "store/storage_hooks.hpp"
#include "util/clock.hpp"

namespace plebix {

// The machine's clock, for the contexts that bring none of their own.
inline const Clock& machine_clock() { return system_clock(); }

// Where a command works and talks: the directory of the data files, the waits for a
// held file, the command's own output and the sysop's messages, and the clock that dates
// what it writes.
struct AdminContext {
    std::filesystem::path directory;
    StorageHooks& hooks;
    std::ostream& out;
    std::ostream& err;
    const Clock& clock = machine_clock();
    // The system calls a command opens and changes the data files through.
    FileCalls& calls = system_file_calls();
};

}  // namespace plebix
