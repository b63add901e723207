/*
 * Announces by name the file being waited for, flushed at once so the line shows while the wait
 * lasts.
 */
#include "admin/waiting_hooks.hpp"

namespace plebix {

void WaitingHooks::waiting_for_file(std::string_view file_name) {
    messages_ << "Waiting for " << file_name << ", which another process holds...\n" << std::flush;
}

}  // namespace plebix
