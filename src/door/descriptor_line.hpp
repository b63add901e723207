#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/caller_line.hpp"
#include "door/dcd_watch.hpp"
#include "term/tty_modes.hpp"
#include "util/unique_fd.hpp"

namespace plebix {

// The caller's line over file descriptors, the bottom of the line stack: a serial port, a
// pty, a pipe pair or a socket.
//
// Output is queued and written in blocks: by flush_within(), and by send() itself, which
// writes what the line takes at once each time another kFlushThreshold bytes are queued.
// Nothing is reordered or dropped while the far side is there. The queue is backlogged
// past kBacklogLimit. A flush that has to wait for room also watches wake_fd (readable
// once a termination signal came; -1 for none): when it becomes readable the rest of the
// queue is dropped and the line counts as hung up.
//
// Hang-up is for good: end of input, EIO, POLLHUP or POLLERR, a failed write, a DCD drop
// on a port with modem lines, or the wake-up during a flush. From then on carrier_detect()
// is false, input_fd() is -1 and sends are dropped; bytes that had arrived before are
// still delivered.
//
// Descriptors handed to the constructor stay the caller's: they are never closed and
// their file status flags are never changed (the open file description may be shared
// with the BBS). To write without blocking all the same, the line opens a private
// description of an output pipe or terminal through /proc/self/fd, or a terminal by its
// name. A terminal that cannot be reopened either way is written through the shared
// description, made non-blocking for the run: deinit() puts its flags back, and
// flags_to_restore() gives them to a fatal-signal handler. An output descriptor that is
// not open for writing is never written: such a line is hung up from the start, and
// standard_streams() gives none. A device opened by open_device() is ours and closed on
// destruction.
class DescriptorLine final : public CallerLine {
public:
    static constexpr std::size_t kFlushThreshold = 16 * 1024;
    static constexpr std::size_t kBacklogLimit = 256 * 1024;
    // The result of send_nowait() for a byte that was not taken.
    static constexpr int kNotAccepted = 101;

    // The door's standard input and output as the line, left open at the end; empty when
    // the output cannot be written without blocking.
    static std::unique_ptr<DescriptorLine> standard_streams(int wake_fd);
    // A device opened read-write by path; empty when it cannot be opened.
    static std::unique_ptr<DescriptorLine> open_device(const std::string& path, int wake_fd);
    // A descriptor opened for the line (a connected socket), closed with it.
    static std::unique_ptr<DescriptorLine> adopt(int fd, int wake_fd);

    // A line over descriptors that stay the caller's and must outlive the line.
    DescriptorLine(int input_fd, int output_fd, int wake_fd);
    // Flushes (unless hung up) and puts back the modes found, as deinit() does.
    ~DescriptorLine() override;
    DescriptorLine(const DescriptorLine&) = delete;
    DescriptorLine& operator=(const DescriptorLine&) = delete;

    void send(std::uint8_t byte) override;
    // Appended a piece at a time and written at the same points as the bytes one by one
    // would be.
    void send(std::span<const std::uint8_t> bytes) override;
    bool backlogged() const override { return output_.size() >= kBacklogLimit; }
    bool byte_waiting() override;
    std::uint8_t receive() override;

    bool carrier_detect() override;
    void set_line_parameters(std::uint8_t parameter_byte) override;
    bool flush_within(int stall_ms) override;
    void drop_unsent() override;
    int input_fd() const override { return hung_up_ ? -1 : input_fd_; }
    void deinit() override;

    // The modes of the terminal as found when the line was made, for a fatal-signal
    // handler to put back on terminal_fd(); none when the line is no terminal. That is
    // the line's non-blocking write end where it is the same terminal, so that a handler
    // writing to a caller who stopped reading cannot hang the dying door.
    const std::optional<termios>& original_modes() const { return modes_.original(); }
    int terminal_fd() const { return terminal_fd_; }
    // The file status flags to put back on terminal_fd(), when the line made that shared
    // description non-blocking; -1 when it changed none there.
    int flags_to_restore() const { return terminal_fd_ == output_fd_ ? flags_to_restore_ : -1; }
    // Whether the line writes through the shared description it was given, made
    // non-blocking, for want of one of its own.
    bool writes_shared_description() const { return flags_to_restore_ >= 0; }

    // The rest of the serial-port operations, kept because the design maps these FOSSIL
    // services onto the line although no dialogue needs them yet. The ones that change the
    // port answer false where the line has no such thing (a pty, a pipe).

    // Kept: raising and dropping DTR.
    bool set_dtr(bool raised);
    // Kept: flow control. 0: XON/XOFF obeyed on what we send; 1: that and RTS/CTS; any
    // other: neither. False also when the terminal did not take it as asked.
    bool set_flow_control(int mode);
    // Kept: flush. Everything queued written out, and then drained from the port; gives
    // up as deinit() does when the line takes nothing.
    void flush_output();
    // Kept: purge out. Drops what is queued and what the port holds unsent.
    void purge_output();
    // Kept: purge in. Drops what has arrived and not been read.
    void purge_input();
    // Kept: peek. The next byte without taking it; none when nothing is waiting.
    std::optional<std::uint8_t> peek();
    // Kept: block read. Takes up to into.size() bytes that are waiting, without waiting;
    // returns the count.
    std::size_t read_block(std::span<std::uint8_t> into);
    // Kept: block write. Queues the bytes as send() does; returns the count taken: all, or
    // none on a line that is hung up or let go.
    std::size_t write_block(std::span<const std::uint8_t> bytes);
    // Kept: break.
    bool set_break(bool on);
    // Kept: the send that does not wait. 0 when the byte was queued, kNotAccepted on a
    // line that is hung up or let go.
    int send_nowait(std::uint8_t byte);
    // Kept: Ctrl-C and Ctrl-K checking, and the transmitter. Bit 0 of flags watches the
    // caller's bytes for Ctrl-C or Ctrl-K from now on (they are still delivered), bit 1
    // holds what the port sends, until a call without it. 1 when one of the two came
    // since the last call while they were watched, else 0.
    int fossil_break_check(std::uint8_t flags);
    // Kept: driver information, the 19 bytes of the FOSSIL layout (little-endian): their
    // size, the version (5) and revision, no identification (0), the input buffer's size
    // and the bytes waiting in it, the output queue's size (65535 at most) and the room
    // left in it, the screen (80 by 25), and the line-parameter byte last set. As many of
    // them as into holds; returns the count stored.
    std::size_t fossil_driver_info(std::span<std::uint8_t> into) const;

private:
    // Where and how the line writes.
    struct WriteEnd;
    static WriteEnd write_end_for(int output_fd, bool own_device);

    // device_fd: a descriptor we opened and close at the end, -1 for none.
    DescriptorLine(int input_fd, int output_fd, int wake_fd, int device_fd);
    DescriptorLine(int input_fd, const WriteEnd& write_end, int wake_fd, int device_fd);

    enum class Room { kReady, kStalled, kGone };

    bool accepting() const { return !hung_up_ && !let_go_; }
    void hang_up();
    // Reads what has arrived into the input buffer, without waiting.
    void fill_input();
    // Blocks until the output can take bytes, for stall_ms at most; kGone when the far side
    // is gone or the wake-up came first.
    Room wait_for_room(int stall_ms);
    // One write call, which never waits in the kernel.
    long write_some(const std::uint8_t* bytes, std::size_t count);
    bool far_side_gone();
    bool dcd_dropped();

    UniqueFd device_;
    UniqueFd private_output_;
    int input_fd_;
    // The descriptor written and polled for room: the one given, or a private one.
    int output_fd_;
    int wake_fd_;
    int terminal_fd_;
    bool output_is_socket_ = false;
    std::size_t write_limit_;
    bool output_blocks_ = false;
    int flags_to_restore_ = -1;
    bool has_modem_lines_ = false;
    DcdWatch dcd_;

    // After device_, so that the modes are put back before our own device closes.
    TtyModes modes_;

    std::vector<std::uint8_t> output_;
    // send() writes what the line takes once the queue is this long.
    std::size_t next_write_at_ = kFlushThreshold;
    std::array<std::uint8_t, 4096> input_{};
    std::size_t input_begin_ = 0;
    std::size_t input_end_ = 0;
    bool input_ended_ = false;
    bool watching_breaks_ = false;
    bool break_seen_ = false;
    std::uint8_t parameter_byte_ = 0;

    bool hung_up_ = false;
    bool let_go_ = false;
};

}  // namespace plebix
