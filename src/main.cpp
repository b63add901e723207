#include <unistd.h>

#include <span>

#include "app/plebix_main.hpp"
#include "door/local_terminal.hpp"
#include "door/signal_watch.hpp"
#include "util/clock.hpp"
#include "util/end_of_run.hpp"

int main(int argc, char** argv) {
    plebix::SignalWatch signals;
    plebix::LocalTerminal terminal(STDIN_FILENO, STDOUT_FILENO, signals);
    const plebix::SystemClock clock;
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    try {
        return plebix::plebix_main(arguments, terminal, clock);
    } catch (const plebix::EndOfRun& end) {
        return end.exit_code;
    }
}
