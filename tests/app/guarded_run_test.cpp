/*
 * Checks that guarded_run turns whatever a run throws into an exit code and at most one line of
 * error text. The run's own objects must be destroyed before that line is written, or the message
 * would go to a terminal still in the door's state. Both events are logged to one stream, so
 * comparing the whole text also checks their order.
 */
#include "app/guarded_run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "util/end_of_run.hpp"

namespace plebix {
namespace {

// Stands for what a run holds (the terminals, the line): it notes its letting go in the
// same stream as the failure, so the test sees which came first.
class HeldTerminal {
public:
    explicit HeldTerminal(std::ostream& log) : log_(log) {}
    ~HeldTerminal() { log_ << "[terminal restored]"; }
    // A copy would write a second note when destroyed and spoil the expected text.
    HeldTerminal(const HeldTerminal&) = delete;
    HeldTerminal& operator=(const HeldTerminal&) = delete;

private:
    std::ostream& log_;
};

// told is what must follow the terminal's note, and is empty when the run should end silently.
struct FailureCase {
    const char* name;
    std::function<void()> fail;
    int exit_code;
    std::string told;
};

class GuardedRunTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GuardedRunTest, EndsWithTheExitCodeAndOneLineAfterTheTerminalsAreBack) {
    const FailureCase& c = GetParam();
    std::ostringstream errors;
    const int exit_code = guarded_run(
        [&] {
            // Lives inside the guarded function, so unwinding destroys it before guarded_run can
            // report the exception.
            const HeldTerminal terminal(errors);
            c.fail();
            return 0;
        },
        errors);
    EXPECT_EQ(exit_code, c.exit_code);
    EXPECT_EQ(errors.str(), "[terminal restored]" + c.told);
}

// EndOfRun is a planned ending: its own code 7 is passed on and nothing is printed. Any other
// exception gives 1 and a line, even a thrown int, which has no text of its own.
INSTANTIATE_TEST_SUITE_P(
    Endings, GuardedRunTest,
    ::testing::Values(
        FailureCase{"NoFailure", [] {}, 0, ""}, FailureCase{"EndOfRun", [] { throw EndOfRun{7}; }, 7, ""},
        FailureCase{"OutOfMemory", [] { throw std::bad_alloc(); }, 1, "plebix: stopped by an error: out of memory\n"},
        FailureCase{"AnyStandardException", [] { throw std::runtime_error("disk on fire"); }, 1,
                    "plebix: stopped by an error: disk on fire\n"},
        FailureCase{"AnythingElse", [] { throw 42; }, 1, "plebix: stopped by an error: unknown exception\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
