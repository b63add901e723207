#include "term/tty_modes.hpp"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/case_name.hpp"

namespace plebix {
namespace {

// A pseudo-terminal whose slave side stands for the console or the caller's line.
class Pty {
public:
    Pty() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    }
    ~Pty() {
        close_master();
        ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int slave() const { return slave_; }
    termios modes() const {
        termios modes{};
        if (tcgetattr(slave_, &modes) != 0) throw std::runtime_error("tcgetattr");
        return modes;
    }
    void set_modes(const termios& modes) const {
        if (tcsetattr(slave_, TCSANOW, &modes) != 0) throw std::runtime_error("tcsetattr");
    }
    // The far side hangs up: the slave's modes can no longer be read or set.
    void close_master() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

// Found modes that cooked mode and a modem port's owner may leave behind.
termios cooked_with_modem_control(const Pty& pty) {
    termios found = pty.modes();
    found.c_iflag |= ICRNL | IXON | IXOFF | IXANY | INLCR;
    found.c_oflag |= OPOST | ONLCR;
    found.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    found.c_cflag |= CLOCAL | HUPCL | CRTSCTS | CSTOPB;
    cfsetspeed(&found, B9600);
    return found;
}

struct RawCase {
    const char* name;
    RawModeRequest request;
    speed_t expected_speed;
};

class RawModeTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawModeTest, IsReadBackAsAskedWithTheModemControlFound) {
    Pty pty;
    pty.set_modes(cooked_with_modem_control(pty));
    TtyModes modes(pty.slave());

    EXPECT_TRUE(modes.make_raw(GetParam().request).applied());
    const termios raw = pty.modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | PARMRK | INPCK), 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t{CS8});
    EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL | CRTSCTS), tcflag_t{CLOCAL | HUPCL | CRTSCTS});
    EXPECT_EQ(raw.c_cc[VMIN], GetParam().request.read_minimum);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&raw), GetParam().expected_speed);
    EXPECT_EQ(cfgetispeed(&raw), GetParam().expected_speed);
}

// The console waits for a byte in a read and keeps its speed; the caller's line reads
// only what has arrived and takes the line parameter's speed.
INSTANTIATE_TEST_SUITE_P(Terminals, RawModeTest,
                         ::testing::Values(RawCase{"Console", {.read_minimum = 1, .speed = std::nullopt}, B9600},
                                           RawCase{"CallersLine", {.read_minimum = 0, .speed = B2400}, B2400}),
                         testing::CaseName{});

enum class PutBack { kRestore, kDestructor };

std::string put_back_name(const ::testing::TestParamInfo<PutBack>& info) {
    return info.param == PutBack::kRestore ? "Restore" : "Destructor";
}

class TtyModesRestoreTest : public ::testing::TestWithParam<PutBack> {};

TEST_P(TtyModesRestoreTest, PutsBackExactlyTheModesFound) {
    Pty pty;
    const termios found = cooked_with_modem_control(pty);
    pty.set_modes(found);
    auto modes = std::make_unique<TtyModes>(pty.slave());
    ASSERT_TRUE(modes->original().has_value());
    EXPECT_TRUE(same_modes(*modes->original(), pty.modes()));

    ASSERT_TRUE(modes->make_raw({.read_minimum = 0, .speed = B300}).applied());
    termios more = pty.modes();
    more.c_cflag &= ~CRTSCTS;
    ASSERT_TRUE(modes->apply(more).applied());
    ASSERT_FALSE(same_modes(pty.modes(), found));

    if (GetParam() == PutBack::kRestore) {
        EXPECT_TRUE(modes->restore().applied());
    } else {
        modes.reset();
    }
    EXPECT_TRUE(same_modes(pty.modes(), found));
}

INSTANTIATE_TEST_SUITE_P(Ways, TtyModesRestoreTest, ::testing::Values(PutBack::kRestore, PutBack::kDestructor),
                         put_back_name);

TEST(TtyModesTest, ModesNeverChangedAreNotWrittenBack) {
    Pty pty;
    TtyModes modes(pty.slave());
    // Someone else changes the terminal meanwhile; a restore with nothing to undo leaves it.
    termios theirs = pty.modes();
    theirs.c_lflag &= ~ECHO;
    pty.set_modes(theirs);
    EXPECT_TRUE(modes.restore().applied());
    EXPECT_TRUE(same_modes(pty.modes(), theirs));
}

TEST(TtyModesTest, APartNotTakenIsReportedAsReadBackOtherwise) {
    Pty pty;
    TtyModes modes(pty.slave());
    // glibc's termios has more control-character slots than the kernel keeps: tcsetattr
    // succeeds, and the last slot reads back empty.
    termios extra = pty.modes();
    extra.c_cc[NCCS - 1] = 'x';
    const ModeChange change = modes.apply(extra);
    EXPECT_EQ(change.outcome, ModeChange::Outcome::kNotAsAsked);
    EXPECT_TRUE(change.refused());
    EXPECT_EQ(change.why(), "read back otherwise");
}

TEST(TtyModesTest, FramingAPtyCannotHaveIsRefused) {
    Pty pty;
    TtyModes modes(pty.slave());
    // A pty always has eight data bits without parity. Kernels differ in how they say
    // no: an error, or the framing read back as it was.
    termios seven_even = pty.modes();
    seven_even.c_cflag = (seven_even.c_cflag & ~CSIZE) | CS7 | PARENB;
    EXPECT_TRUE(modes.apply(seven_even).refused());
    EXPECT_EQ(pty.modes().c_cflag & (CSIZE | PARENB), tcflag_t{CS8});
}

TEST(TtyModesTest, AHungUpTerminalRefusesWithTheError) {
    Pty pty;
    TtyModes modes(pty.slave());
    pty.close_master();
    const ModeChange change = modes.make_raw({.read_minimum = 1, .speed = std::nullopt});
    EXPECT_EQ(change.outcome, ModeChange::Outcome::kRefused);
    EXPECT_TRUE(change.refused());
    EXPECT_EQ(change.error, EIO);
}

TEST(TtyModesTest, ADescriptorThatIsNoTerminalHasNoModes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        TtyModes modes(fds[0]);
        EXPECT_FALSE(modes.original().has_value());
        const ModeChange change = modes.make_raw({.read_minimum = 1, .speed = std::nullopt});
        EXPECT_EQ(change.outcome, ModeChange::Outcome::kNoTerminal);
        EXPECT_FALSE(change.refused());
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace plebix
