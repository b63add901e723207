#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plebix {

struct PeakMemoryRun {
    int exit_code = -1;
    long long peak_kb = -1;  // VmHWM
    double seconds = 0;      // wall time of the whole run
    double cpu_ms = 0;       // user and system CPU time of the command
    std::string out;         // standard output, unless thrown away
    std::string err;
};

// Runs command (its program found on PATH or by path) in directory under
// plebix-peak-memory, standard input from /dev/null, and waits for it to end.
PeakMemoryRun run_with_peak_memory(const std::vector<std::string>& command, const std::filesystem::path& directory,
                                   bool keep_output = true);

}  // namespace plebix
