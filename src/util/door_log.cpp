#include "util/door_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "util/control_bytes.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

constexpr mode_t kLogFileMode = 0660;

DoorLog::Sink syslog_sink() {
    ::openlog("plebix", LOG_PID, LOG_USER);
    return [](std::string_view line) {
        ::syslog(LOG_USER | LOG_NOTICE, "%.*s", static_cast<int>(line.size()), line.data());
    };
}

// The moment in the board's local time, as the sysop's other logs show it.
std::string local_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[40];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local));
}

// Every node appends to the one file: each line is one write of O_APPEND, so lines of
// nodes that end at the same moment never run into each other.
DoorLog::Sink file_sink(std::shared_ptr<UniqueFd> file) {
    return [file](std::string_view line) {
        const std::string whole =
            local_timestamp() + " plebix[" + std::to_string(::getpid()) + "]: " + std::string(line) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(file->get(), whole.data(), whole.size());
    };
}

std::optional<DoorLog::Sink> open_file_sink(const std::string& path, std::string& error) {
    // Made here, the file gets its mode whatever the umask, so every node's user of the
    // group can append to it.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kLogFileMode);
    if (fd >= 0) {
        ::fchmod(fd, kLogFileMode);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return file_sink(std::make_shared<UniqueFd>(fd));
}

}  // namespace

DoorLog::DoorLog() : DoorLog(Sink{}) {}

DoorLog::DoorLog(Sink sink) : shared_(std::make_shared<Shared>(Shared{std::move(sink), {}, {}})) {}

DoorLog DoorLog::for_setting(const std::optional<std::string>& setting, std::ostream& errors) {
    if (!setting || *setting == "syslog") return DoorLog(syslog_sink());
    if (*setting == "none") return DoorLog();
    std::string error;
    if (std::optional<Sink> sink = open_file_sink(*setting, error)) return DoorLog(std::move(*sink));
    errors << "plebix: no log in " << *setting << ": " << error << "\n";
    return DoorLog();
}

void DoorLog::write(std::string_view event) const {
    if (shared_->sink) shared_->sink(shared_->node_prefix + without_control_bytes(event));
}

void DoorLog::set_node(int node) { shared_->node_prefix = "node " + std::to_string(node) + ": "; }

void DoorLog::set_end_reason(std::string_view reason) { shared_->end_reason = reason; }

void DoorLog::write_end(int exit_code) const {
    const std::string& reason = shared_->end_reason;
    write("end: exit code " + std::to_string(exit_code) + ", " + (reason.empty() ? "done" : reason));
}

}  // namespace plebix
