// The door's default log, syslog, as it arrives: the door runs in a mount namespace of its
// own whose /dev/log is a datagram socket the test listens on, so the run needs no syslog
// daemon on the machine and leaves nothing in the machine's own log.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace plebix {
namespace {

namespace fs = std::filesystem;

const char* const kNsenter = "/usr/bin/nsenter";

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// An empty file to bind a device or a socket over.
bool make_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

// The datagram socket standing in for the syslog daemon's /dev/log.
class LogListener {
public:
    explicit LogListener(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        if (fd_ < 0 || name.size() >= sizeof address.sun_path) throw std::runtime_error(failed("log socket"));
        name.copy(address.sun_path, name.size());
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error(failed("bind " + name));
        }
    }
    ~LogListener() { ::close(fd_); }
    LogListener(const LogListener&) = delete;
    LogListener& operator=(const LogListener&) = delete;

    // Every message sent so far: a unix datagram is queued by the send itself, so once the
    // door has ended all it logged is here.
    std::vector<std::string> take_all() const {
        std::vector<std::string> messages;
        char buffer[4096];
        for (ssize_t size; (size = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) {
            messages.emplace_back(buffer, static_cast<std::size_t>(size));
        }
        return messages;
    }

private:
    int fd_;
};

// Runs in the namespace's holder, a child of the test: makes /dev a tmpfs that holds each
// of the machine's own entries, bound from a copy of the old /dev taken at old_dev, and a
// "log" bound from the socket. /dev is rebuilt rather than a socket bound over its "log",
// as a machine without a syslog daemon (a container) has no /dev/log to bind over.
// Returns why it could not, or "".
std::string make_private_dev(const std::string& socket, const std::string& old_dev) {
    if (::unshare(CLONE_NEWNS) != 0) return failed("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("making mounts private");
    if (::mkdir(old_dev.c_str(), 0700) != 0) return failed("mkdir " + old_dev);
    if (::mount("/dev", old_dev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return failed("binding /dev");
    if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) return failed("a tmpfs on /dev");
    DIR* entries = ::opendir(old_dev.c_str());
    if (entries == nullptr) return failed("opendir " + old_dev);
    std::string refusal;
    for (const dirent* entry; refusal.empty() && (entry = ::readdir(entries)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string from = old_dev + "/" + name;
        const std::string to = "/dev/" + name;
        struct stat status {};
        if (::lstat(from.c_str(), &status) != 0) {
            refusal = failed("lstat " + from);
        } else if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(from.c_str(), target, sizeof target);
            if (size < 0 || ::symlink(std::string(target, static_cast<std::size_t>(size)).c_str(), to.c_str()) != 0) {
                refusal = failed("copying the link " + to);
            }
        } else {
            const bool made = S_ISDIR(status.st_mode) ? ::mkdir(to.c_str(), 0755) == 0 : make_file(to);
            if (!made || ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
                refusal = failed("binding " + to);
            }
        }
    }
    ::closedir(entries);
    if (!refusal.empty()) return refusal;
    if (!make_file("/dev/log") || ::mount(socket.c_str(), "/dev/log", nullptr, MS_BIND, nullptr) != 0) {
        return failed("binding the socket on /dev/log");
    }
    return "";
}

// A mount namespace whose /dev/log is the given socket, kept alive by a holder process until
// this ends; a program enters it with nsenter --mount=namespace_file().
class PrivateDevLog {
public:
    PrivateDevLog(const fs::path& socket, const fs::path& old_dev) {
        int report[2];
        int release[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
            throw std::runtime_error(failed("pipe"));
        }
        holder_ = ::fork();
        if (holder_ < 0) throw std::runtime_error(failed("fork"));
        if (holder_ == 0) {
            ::close(report[0]);
            ::close(release[1]);
            const std::string refusal = make_private_dev(socket.string(), old_dev.string());
            const std::string message = (refusal.empty() ? "ready" : refusal) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(report[1], message.data(), message.size());
            char ignored;
            while (refusal.empty() && ::read(release[0], &ignored, 1) > 0) {}
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        release_ = release[1];
        std::string message;
        char byte;
        while (::read(report[0], &byte, 1) == 1 && byte != '\n') message += byte;
        ::close(report[0]);
        if (message != "ready") refusal_ = message.empty() ? "the namespace's holder ended" : message;
    }
    ~PrivateDevLog() {
        ::close(release_);
        ::waitpid(holder_, nullptr, 0);
    }
    PrivateDevLog(const PrivateDevLog&) = delete;
    PrivateDevLog& operator=(const PrivateDevLog&) = delete;

    // Why there is no such namespace, or "" when there is.
    const std::string& refusal() const { return refusal_; }
    std::string namespace_file() const { return "/proc/" + std::to_string(holder_) + "/ns/mnt"; }

private:
    pid_t holder_ = -1;
    int release_ = -1;
    std::string refusal_;
};

// A message as syslog(3) sends it, "<13>Jan  1 18:02:01 plebix[123]: node 3: start: ...":
// the priority, a time stamp of 15 characters, the tag and the line. A message of another
// form is kept whole as its line, with priority -1.
struct SyslogMessage {
    int priority = -1;
    std::string tag;
    std::string line;
};

SyslogMessage parse_message(const std::string& message) {
    constexpr std::size_t kStampAndSpace = 16;
    const SyslogMessage unparsed{-1, "", message};
    if (!message.starts_with('<')) return unparsed;
    const char* const end = message.data() + message.size();
    int priority = -1;
    const auto [close, error] = std::from_chars(message.data() + 1, end, priority);
    if (error != std::errc() || close == end || *close != '>') return unparsed;
    const std::size_t tag_start = static_cast<std::size_t>(close - message.data()) + 1 + kStampAndSpace;
    const std::size_t tag_end = message.find(": ", tag_start);
    if (tag_end == std::string::npos) return unparsed;
    return {priority, message.substr(tag_start, tag_end - tag_start), message.substr(tag_end + 2)};
}

class DoorSyslogTest : public LunchBoard {
protected:
    fs::path socket_path() const { return board.path() / "log.sock"; }
};

// The default sink at both ends of a run: the start line and the end line, each as one
// message of facility user tagged with the door's name and process, none of it on the
// caller's line.
TEST_F(DoorSyslogTest, TheStartAndTheEndOfARunReachSyslogAsUserMessagesOfPlebix) {
    if (::geteuid() != 0) GTEST_SKIP() << "a /dev/log of the test's own takes root (a mount namespace)";
    if (::access(kNsenter, X_OK) != 0) GTEST_SKIP() << kNsenter << " (util-linux) is not installed";
    const LogListener listener(socket_path());
    const PrivateDevLog dev_log(socket_path(), board.path() / "old-dev");
    if (!dev_log.refusal().empty()) GTEST_SKIP() << "no private /dev/log: " << dev_log.refusal();

    struct Ending {
        const char* name;
        void (*end)(PtySession& door);
        int exit_code;
        std::string end_line;
    };
    const Ending endings[] = {
        {"quit", [](PtySession& door) { door.send("Q\r"); }, 0, "node 3: end: exit code 0, quit"},
        {"SIGTERM", [](PtySession& door) { door.send_signal(SIGTERM); }, 1, "node 3: end: exit code 1, signal SIGTERM"},
    };
    for (const Ending& ending : endings) {
        RemoteCaller jane;
        jane.binary = kNsenter;
        jane.options = {"--mount=" + dev_log.namespace_file(), "--wd=" + board.path().string(), "--", PLEBIX_BINARY};
        RemoteRun run(board, jane);
        PtySession& door = run.door();
        await_prompt(door, kMenuPrompt);
        ending.end(door);
        ASSERT_EQ(door.wait_exit(kExitTimeout), ending.exit_code) << ending.name << door.describe();

        std::vector<std::string> lines;
        for (const std::string& message : listener.take_all()) {
            const SyslogMessage parsed = parse_message(message);
            EXPECT_EQ(LOG_FAC(parsed.priority), LOG_FAC(LOG_USER)) << ending.name << ": " << message;
            EXPECT_EQ(parsed.tag, "plebix[" + std::to_string(door.pid()) + "]") << ending.name << ": " << message;
            lines.push_back(parsed.line);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"node 3: start: caller Jane Caller, DOOR.SYS, line standard "
                                                   "input and output, charset cp437",
                                                   ending.end_line}))
            << ending.name;
        for (const char* logged : {"start:", "end:", "plebix["}) {
            EXPECT_EQ(door.raw_output().find(logged), std::string::npos) << ending.name << door.describe();
        }
    }
}

}  // namespace
}  // namespace plebix
