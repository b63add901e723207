/*
 * Runs a command under the small measuring program and gathers what it reports. Standard output
 * and error go to files in a scratch directory, so no pipe has to be drained while the command
 * runs. The results are read back into strings before the directory is removed on return.
 */
#include "e2e/peak_memory_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace plebix {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch directory for the run's report and output, removed with it.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plebix-peak-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
        // mkdtemp has replaced the X's in place, so pattern now holds the real name.
        path_ = pattern;
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace

PeakMemoryRun run_with_peak_memory(const std::vector<std::string>& command, const std::filesystem::path& directory,
                                   bool keep_output) {
    const Scratch scratch;
    const std::string report = scratch / "report";
    const std::string out = keep_output ? (scratch / "out").string() : "/dev/null";
    const std::string err = scratch / "err";
    std::vector<std::string> arguments{PLEBIX_PEAK_MEMORY_BINARY, report};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must not grow or change until the
    // spawn is done.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order added, so the output files are opened before the directory changes.
    // The report is opened later, by the measuring program from inside directory, and so relies on
    // an absolute temporary path.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    const auto started = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start plebix-peak-memory");
    int status = 0;
    // A non-zero exit here means the measuring failed. A command that exits with 3 still gives 0
    // here, and its 3 arrives through the report.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("plebix-peak-memory failed: " + contents(err));

    PeakMemoryRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The order must match the fprintf in peak_memory.cpp: "3 5120 12.500" gives exit_code 3,
    // peak_kb 5120 and cpu_ms 12.5.
    std::istringstream(contents(report)) >> run.exit_code >> run.peak_kb >> run.cpu_ms;
    if (keep_output) run.out = contents(out);
    run.err = contents(err);
    return run;
}

}  // namespace plebix
