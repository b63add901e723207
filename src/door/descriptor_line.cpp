#include "door/descriptor_line.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "door/line_parameters.hpp"
#include "util/private_description.hpp"
#include "util/same_terminal.hpp"

namespace plebix {
namespace {

// How long a flush waits for room before it looks at DCD again, so that a port stalled
// by flow control still notices the carrier going within a second.
constexpr int kCarrierCheckMs = 500;
constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

// The keys and flags of Ctrl-C and Ctrl-K checking.
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kWatchBreaks = 1;
constexpr std::uint8_t kHoldTransmitter = 2;

// The driver-information block: its size, the FOSSIL revision it follows, and the screen
// a caller is drawn on.
constexpr std::uint16_t kDriverInfoSize = 19;
constexpr std::uint8_t kFossilVersion = 5;
constexpr std::uint8_t kScreenWidth = 80;
constexpr std::uint8_t kScreenHeight = 25;

bool has_modem_lines(int fd) {
    int bits = 0;
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

bool would_block_or_interrupted(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// The line writes in blocks of its own and flushes before every wait, so Nagle's
// algorithm would only hold back the last block of each screen (the prompt) until the
// caller's delayed ACK, some 40 ms a screen. A socket that is no TCP one refuses the
// option, which changes nothing.
void send_segments_at_once(int socket_fd) {
    const int on = 1;
    ::setsockopt(socket_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

std::unique_ptr<DescriptorLine> DescriptorLine::standard_streams(int wake_fd) {
    auto line = std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO, wake_fd);
    if (line->output_fd_ < 0) return nullptr;
    return line;
}

std::unique_ptr<DescriptorLine> DescriptorLine::open_device(const std::string& path, int wake_fd) {
    // Our own descriptor may be non-blocking; on a serial port that also keeps the open
    // from waiting for DCD.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    return adopt(fd, wake_fd);
}

std::unique_ptr<DescriptorLine> DescriptorLine::adopt(int fd, int wake_fd) {
    return std::unique_ptr<DescriptorLine>(new DescriptorLine(fd, fd, wake_fd, fd));
}

DescriptorLine::DescriptorLine(int input_fd, int output_fd, int wake_fd)
    : DescriptorLine(input_fd, output_fd, wake_fd, -1) {}

struct DescriptorLine::WriteEnd {
    int fd;
    int private_fd;  // -1 unless opened for the line
    bool socket;
    std::size_t write_limit;
    bool blocking = false;      // the shared description of the last resort
    int flags_to_restore = -1;  // the shared description's flags, when the line made it non-blocking
};

// A blocking write to a pty can wait with nothing written even after the pty polled
// writable, and SA_RESTART restarts it after a termination signal: the line must never
// make one while its reader may be gone. A socket is written with MSG_DONTWAIT, our own
// device and a private description are non-blocking, and a file never waits. A pipe
// that cannot be reopened is written on the shared, blocking description, and then no
// more than PIPE_BUF at once: that much a pipe that polled writable always takes. A
// terminal that cannot be reopened (a node user on the BBS's own pty, mode 620) has its
// shared description made non-blocking for the run, and its flags are put back at the
// end. A descriptor not open for writing gives no write end at all (fd -1).
DescriptorLine::WriteEnd DescriptorLine::write_end_for(int output_fd, bool own_device) {
    struct stat status {};
    const bool known = fstat(output_fd, &status) == 0;
    const int flags = fcntl(output_fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return {-1, -1, false, 0};
    if (known && S_ISSOCK(status.st_mode)) return {output_fd, -1, true, kFlushThreshold};
    const bool may_block = !known || S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode);
    if (own_device || !may_block) return {output_fd, -1, false, kFlushThreshold};
    const int reopened = reopen_nonblocking(output_fd);
    if (reopened >= 0) return {reopened, reopened, false, kFlushThreshold};
    if (S_ISFIFO(status.st_mode)) return {output_fd, -1, false, PIPE_BUF, true};
    if (isatty(output_fd) != 1 || fcntl(output_fd, F_SETFL, flags | O_NONBLOCK) != 0) return {-1, -1, false, 0};
    return {output_fd, -1, false, kFlushThreshold, false, flags};
}

DescriptorLine::DescriptorLine(int input_fd, int output_fd, int wake_fd, int device_fd)
    : DescriptorLine(input_fd, write_end_for(output_fd, device_fd >= 0), wake_fd, device_fd) {}

DescriptorLine::DescriptorLine(int input_fd, const WriteEnd& write_end, int wake_fd, int device_fd)
    : device_(device_fd),
      private_output_(write_end.private_fd),
      input_fd_(input_fd),
      output_fd_(write_end.fd),
      wake_fd_(wake_fd),
      terminal_fd_(same_terminal(input_fd, write_end.fd) ? write_end.fd : input_fd),
      output_is_socket_(write_end.socket),
      write_limit_(write_end.write_limit),
      output_blocks_(write_end.blocking),
      flags_to_restore_(write_end.flags_to_restore),
      has_modem_lines_(has_modem_lines(input_fd)),
      modes_(input_fd),
      hung_up_(output_fd_ < 0) {
    output_.reserve(kFlushThreshold);
    if (output_is_socket_) send_segments_at_once(output_fd_);
}

DescriptorLine::~DescriptorLine() { deinit(); }

void DescriptorLine::send(std::uint8_t byte) {
    if (!accepting()) return;
    output_.push_back(byte);
    if (output_.size() >= next_write_at_) flush_within(0);
}

void DescriptorLine::send(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && accepting()) {
        const std::size_t room = next_write_at_ > output_.size() ? next_write_at_ - output_.size() : 1;
        const std::span<const std::uint8_t> piece = bytes.first(std::min(bytes.size(), room));
        output_.insert(output_.end(), piece.begin(), piece.end());
        bytes = bytes.subspan(piece.size());
        if (output_.size() >= next_write_at_) flush_within(0);
    }
}

bool DescriptorLine::byte_waiting() {
    if (input_begin_ == input_end_) fill_input();
    return input_begin_ != input_end_;
}

std::uint8_t DescriptorLine::receive() { return input_[input_begin_++]; }

bool DescriptorLine::carrier_detect() {
    if (!hung_up_ && (far_side_gone() || dcd_dropped())) hang_up();
    return !hung_up_;
}

void DescriptorLine::set_line_parameters(std::uint8_t parameter_byte) {
    parameter_byte_ = parameter_byte;
    // A read hands over what has arrived and never waits: the waits are polls.
    const ModeChange change = modes_.make_raw({.read_minimum = 0, .speed = termios_speed(parameter_byte)});
    if (change.refused()) {
        std::fprintf(stderr, "plebix: the line did not take raw 8N1 mode: %s\n", change.why().c_str());
    }
}

// The write is tried first: a line with room (nearly always) costs one call per block,
// and only a full one is polled for room. The shared description of a pipe, which
// blocks, is polled first, so that it is only written when it has room.
bool DescriptorLine::flush_within(int stall_ms) {
    std::size_t written = 0;
    bool poll_first = output_blocks_;
    while (written < output_.size() && !hung_up_) {
        if (poll_first) {
            const Room room = wait_for_room(stall_ms);
            if (room == Room::kStalled) break;
            if (room == Room::kGone) {
                hang_up();
                break;
            }
        }
        const std::size_t asked = std::min(output_.size() - written, write_limit_);
        const long count = write_some(output_.data() + written, asked);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            // A write the line took only part of filled it: the next one would only fail,
            // so the wait for room comes first.
            poll_first = output_blocks_ || static_cast<std::size_t>(count) < asked;
        } else if (count == 0 || !would_block_or_interrupted(errno)) {
            hang_up();
        } else {
            poll_first = true;  // full: the next try waits for room
        }
    }
    if (hung_up_) return true;
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(written));
    next_write_at_ = output_.size() + kFlushThreshold;
    return output_.empty();
}

void DescriptorLine::deinit() {
    if (let_go_) return;
    const bool drained = flush_within(kFinalStallMs);
    output_.clear();
    // Once hung up or stalled there is nothing that will drain, and the exit must not wait.
    modes_.restore(drained && !hung_up_ ? TCSADRAIN : TCSANOW);
    if (flags_to_restore_ >= 0) fcntl(output_fd_, F_SETFL, flags_to_restore_);
    let_go_ = true;
}

bool DescriptorLine::set_dtr(bool raised) {
    int bits = TIOCM_DTR;
    return ioctl(input_fd_, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool DescriptorLine::set_flow_control(int mode) {
    std::optional<termios> modes = modes_.current();
    if (!modes) return false;
    modes->c_iflag &= ~(IXON | IXOFF);
    modes->c_cflag &= ~CRTSCTS;
    if (mode == 0 || mode == 1) modes->c_iflag |= IXON;
    if (mode == 1) modes->c_cflag |= CRTSCTS;
    return modes_.apply(*modes).applied();
}

void DescriptorLine::flush_output() {
    if (flush_within(kFinalStallMs) && !hung_up_) tcdrain(output_fd_);
}

void DescriptorLine::drop_unsent() {
    output_.clear();
    next_write_at_ = kFlushThreshold;
}

void DescriptorLine::purge_output() {
    drop_unsent();
    tcflush(output_fd_, TCOFLUSH);
}

void DescriptorLine::purge_input() {
    input_begin_ = input_end_ = 0;
    tcflush(input_fd_, TCIFLUSH);
}

std::optional<std::uint8_t> DescriptorLine::peek() {
    if (!byte_waiting()) return std::nullopt;
    return input_[input_begin_];
}

std::size_t DescriptorLine::read_block(std::span<std::uint8_t> into) {
    std::size_t count = 0;
    while (count < into.size() && byte_waiting()) {
        const std::size_t chunk = std::min(into.size() - count, input_end_ - input_begin_);
        std::copy_n(input_.data() + input_begin_, chunk, into.data() + count);
        input_begin_ += chunk;
        count += chunk;
    }
    return count;
}

std::size_t DescriptorLine::write_block(std::span<const std::uint8_t> bytes) {
    if (!accepting()) return 0;
    send(bytes);
    return bytes.size();
}

bool DescriptorLine::set_break(bool on) { return ioctl(output_fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

int DescriptorLine::send_nowait(std::uint8_t byte) {
    if (!accepting()) return kNotAccepted;
    send(byte);
    return 0;
}

int DescriptorLine::fossil_break_check(std::uint8_t flags) {
    const bool seen = std::exchange(break_seen_, false);
    watching_breaks_ = (flags & kWatchBreaks) != 0;
    tcflow(output_fd_, (flags & kHoldTransmitter) != 0 ? TCOOFF : TCOON);
    return seen ? 1 : 0;
}

std::size_t DescriptorLine::fossil_driver_info(std::span<std::uint8_t> into) const {
    const auto word = [](std::size_t value) {
        return static_cast<std::uint16_t>(std::min<std::size_t>(value, 0xFFFF));
    };
    std::array<std::uint8_t, kDriverInfoSize> info{};
    const auto put_word = [&info](std::size_t at, std::uint16_t value) {
        info[at] = static_cast<std::uint8_t>(value & 0xFF);
        info[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    put_word(0, kDriverInfoSize);
    info[2] = kFossilVersion;
    put_word(8, word(input_.size()));
    put_word(10, word(input_end_ - input_begin_));
    put_word(12, word(kBacklogLimit));
    put_word(14, word(kBacklogLimit - std::min(output_.size(), kBacklogLimit)));
    info[16] = kScreenWidth;
    info[17] = kScreenHeight;
    info[18] = parameter_byte_;
    const std::size_t count = std::min(into.size(), info.size());
    std::copy_n(info.begin(), count, into.begin());
    return count;
}

void DescriptorLine::hang_up() {
    hung_up_ = true;
    drop_unsent();
}

void DescriptorLine::fill_input() {
    if (input_ended_) return;
    pollfd look{input_fd_, POLLIN, 0};
    if (::poll(&look, 1, 0) != 1) return;
    // After POLLHUP or POLLERR the read still hands over what arrived before, then ends.
    const ssize_t count = ::read(input_fd_, input_.data(), input_.size());
    if (count > 0) {
        input_begin_ = 0;
        input_end_ = static_cast<std::size_t>(count);
        if (watching_breaks_) {
            const auto arrived = std::span(input_).first(input_end_);
            break_seen_ = break_seen_ || std::ranges::any_of(arrived, [](std::uint8_t byte) {
                              return byte == kCtrlC || byte == kCtrlK;
                          });
        }
    } else if (count == 0 || !would_block_or_interrupted(errno)) {
        input_ended_ = true;
        hang_up();
    }
}

DescriptorLine::Room DescriptorLine::wait_for_room(int stall_ms) {
    for (int waited = 0;;) {
        const int slice = std::clamp(stall_ms - waited, 0, kCarrierCheckMs);
        pollfd fds[2] = {{output_fd_, POLLOUT, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(fds, 2, slice) < 0 && errno != EINTR) return Room::kGone;
        if ((fds[0].revents & kGoneEvents) != 0) return Room::kGone;
        // Room wins over the wake-up: what the line can take still goes out.
        if ((fds[0].revents & POLLOUT) != 0) return Room::kReady;
        if ((fds[1].revents & POLLIN) != 0) return Room::kGone;
        if (dcd_dropped()) return Room::kGone;
        waited += slice;
        if (waited >= stall_ms) return Room::kStalled;
    }
}

long DescriptorLine::write_some(const std::uint8_t* bytes, std::size_t count) {
    if (output_is_socket_) return ::send(output_fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    return ::write(output_fd_, bytes, count);
}

bool DescriptorLine::far_side_gone() {
    pollfd fds[2] = {{input_fd_, 0, 0}, {output_fd_, 0, 0}};
    const nfds_t count = input_fd_ == output_fd_ ? 1 : 2;
    if (::poll(fds, count, 0) <= 0) return false;
    return ((fds[0].revents | fds[1].revents) & kGoneEvents) != 0;
}

bool DescriptorLine::dcd_dropped() {
    int bits = 0;
    if (!has_modem_lines_ || ioctl(input_fd_, TIOCMGET, &bits) != 0) return false;
    return dcd_.dropped((bits & TIOCM_CAR) != 0);
}

}  // namespace plebix
