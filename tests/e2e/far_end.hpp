#pragma once

#include "e2e/screen_reader.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace plebix {

// The test's end of one of a program's connections: the master side of a pty, or a
// socket. What the program writes there is kept byte for byte and fed to a screen; what
// the test writes reaches the program as typed keys. Nothing here waits: the descriptor
// is non-blocking and the waiting is left to the session that polls it. Closing it
// (hang_up) is how the far side drops the connection.
class FarEnd {
public:
    virtual ~FarEnd();
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    // The descriptor to poll for the program's output; -1 once hung up or once the
    // program's side has closed, so that a poll never spins on it.
    int poll_fd() const { return output_ended_ ? -1 : fd_; }
    // Takes in whatever the program has written so far.
    void read_available();
    // Writes as much of the bytes as fits now and returns how many that was. Throws
    // std::runtime_error when the end is hung up or the write fails for another reason
    // than a full buffer.
    std::size_t write_some(std::string_view bytes);
    // Closes the test's end, as a caller hanging up or a console going away would.
    void hang_up();
    bool hung_up() const { return fd_ < 0; }

    const ScreenReader& screen() const { return screen_; }
    std::string screen_row(int row) const { return screen_.row_text(row); }
    // Every byte the program wrote here, as it came.
    const std::string& raw_output() const { return raw_; }

protected:
    // Takes the descriptor over and makes it non-blocking and close-on-exec.
    FarEnd(int fd, ScreenReader screen);

private:
    int fd_;
    bool output_ended_ = false;
    ScreenReader screen_;
    std::string raw_;
};

// A stream socket pair standing for a caller's line as a BBS package hands it to a door:
// the program gets program_end() as its standard input and output, the test keeps the
// other end. Hanging up is end of input on the program's side. The test's copy of the
// program's end stays open with the line, so typing to a program that has ended never
// raises SIGPIPE in the test.
class SocketLine final : public FarEnd {
public:
    explicit SocketLine(ScreenEncoding encoding = ScreenEncoding::cp437, int columns = 80, int rows = 25);
    ~SocketLine() override;

    // Close-on-exec; a session duplicates it into its program.
    int program_end() const { return program_end_; }

private:
    struct Pair {
        int test_end;
        int program_end;
    };
    static Pair open_pair();
    SocketLine(Pair pair, ScreenReader screen);

    int program_end_;
};

// The test's end of a TCP connection, accepted from a program that connected to the test.
class AcceptedSocket final : public FarEnd {
public:
    explicit AcceptedSocket(int fd, ScreenEncoding encoding = ScreenEncoding::cp437)
        : FarEnd(fd, ScreenReader(80, 25, encoding)) {}
};

}  // namespace plebix
