#include "admin/waiting_hooks.hpp"

#include <chrono>
#include <thread>

namespace plebix {

void WaitingHooks::waiting_for_file(std::string_view file_name) {
    messages_ << "Waiting for " << file_name << ", which another process holds...\n" << std::flush;
}

void WaitingHooks::wait_before_retry(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace plebix
