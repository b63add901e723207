/*
 * Goes through the built-in screens one by one, keeps those the directory already has and creates
 * the rest. A failure is reported and remembered in the exit code, but the loop goes on, so a
 * second run only has to fill in what is still absent.
 */
#include "admin/screens_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "admin/admin_command.hpp"
#include "admin/default_screens.hpp"
#include "util/dos_name.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

// Writes the file under its name, never over one that appeared meanwhile; the reason when
// that fails.
std::string write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // O_EXCL makes the open fail on an existing name, so a file made since find_dos_name looked is
    // reported, not truncated.
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return std::strerror(errno);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Taken before the remove, which may change errno. A partial file left behind would be
            // listed as kept on the next run.
            const std::string reason = written < 0 ? std::strerror(errno) : "nothing written";
            std::filesystem::remove(path);
            return reason;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return "";
}

}  // namespace

int copy_default_screens(const AdminContext& context) {
    int code = kAdminSuccess;
    for (const DefaultScreenFile& screen : default_screen_files()) {
        if (const auto existing = find_dos_name(context.directory, screen.name)) {
            context.out << "Kept " << existing->filename().string() << "\n";
            continue;
        }
        const std::filesystem::path path = context.directory / screen.name;
        const std::string problem = write_new_file(path, screen.bytes);
        if (problem.empty()) {
            context.out << "Wrote " << screen.name << "\n";
        } else {
            context.err << screen.name << ": cannot be written: " << problem << "\n";
            code = kAdminProblem;
        }
    }
    return code;
}

}  // namespace plebix
