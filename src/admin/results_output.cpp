#include "admin/results_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "admin/admin_command.hpp"
#include "admin/list_command.hpp"
#include "admin/output_target.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string system_reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A device or FIFO takes the bytes as they come; it is never truncated nor renamed over.
std::optional<std::string> write_in_place(const std::filesystem::path& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return system_reason("cannot be opened");
    if (!write_all(fd.get(), bytes)) return system_reason("cannot be written");
    return std::nullopt;
}

// A name beside path that no one else uses: dot-prefixed, so that a listing or a web
// server's index passes it over while it is being written.
int create_beside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                                          std::to_string(attempt) + ".tmp");
        // 0666 less the umask: the file must be as readable as one the shell would make.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

}  // namespace

std::optional<ResultsSnapshot> read_results(const AdminContext& context) {
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return std::nullopt;
    const std::int64_t now = context.clock.now_seconds();
    return ResultsSnapshot{public_topics(exported_topics(*snapshot), now), snapshot_time(now)};
}

std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    if (path.filename().empty()) return "names a directory, not a file";
    std::filesystem::path temporary;
    UniqueFd fd(create_beside(path, temporary));
    if (fd.get() < 0) return system_reason("cannot be created");
    // A file being replaced keeps its mode: the sysop may have opened it to the web
    // server's group alone.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        const std::string reason = system_reason("cannot be written");
        ::unlink(temporary.c_str());
        return reason;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = system_reason("cannot be replaced");
        ::unlink(temporary.c_str());
        return reason;
    }
    return std::nullopt;
}

int deliver_document(const AdminContext& context, std::string_view document, const std::string& path) {
    if (path.empty() || path == "-") {
        context.out << document << std::flush;
        if (context.out) return kAdminSuccess;
        context.err << "The standard output cannot be written\n";
        return kAdminProblem;
    }
    const OutputTarget target = output_target(context.directory, path);
    std::optional<std::string> problem;
    switch (target.kind) {
    case OutputTarget::Kind::refused: problem = target.refusal; break;
    case OutputTarget::Kind::replaced: problem = replace_file(target.path, document); break;
    case OutputTarget::Kind::written_in_place: problem = write_in_place(target.path, document); break;
    case OutputTarget::Kind::descriptor:
        context.out << std::flush;
        if (!write_all(target.descriptor, document)) problem = system_reason("cannot be written");
        break;
    }
    if (problem) {
        context.err << path << ": " << *problem << "\n";
        return kAdminProblem;
    }
    return kAdminSuccess;
}

}  // namespace plebix
