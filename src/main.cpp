/*
 * Runs the door on the system clock and returns its result as exit status.
 */
#include <cstddef>
#include <span>

#include "app/door_process.hpp"
#include "util/clock.hpp"

int main(int argc, char** argv) {
    const plebix::SystemClock clock;
    return plebix::run_door_process(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), clock);
}
