/*
 * Passes the dialogues' requests on to the door runtime, which is held by reference and so must
 * outlive the context.
 */
#include "app/app_context.hpp"

#include <utility>

#include "door/door_runtime.hpp"

namespace plebix {

AppContext::AppContext(DoorRuntime& door, VoteStore files) : out(door.out), store(std::move(files)), door_(door) {}

Key AppContext::get_key() { return door_.in.get_key(); }

std::string AppContext::input_line(int max) { return door_.in.input_line(max); }

std::int16_t AppContext::input_number() { return door_.in.input_number(); }

char AppContext::yes_no() { return door_.in.yes_no(); }

const std::string& AppContext::caller_first_name() const { return door_.info.caller_first_name; }

const std::string& AppContext::caller_last_name() const { return door_.info.caller_last_name; }

bool AppContext::local_mode() const { return door_.info.local_mode; }

CallerRights AppContext::caller_rights() const { return {door_.info.security_level, door_.info.local_mode}; }

// Replaces the whole vector, so references into active_idx and topic numbers taken from it earlier
// no longer hold.
void AppContext::refresh_index() { active_idx = store.build_active_idx(); }

void AppContext::delay_ms(int milliseconds) { door_.delay_ms(milliseconds); }

// The qualified name reaches the free function; a plain door_exit would find this member instead.
void AppContext::door_exit() { plebix::door_exit(door_); }

const DoorLog& AppContext::log() const { return door_.log; }

}  // namespace plebix
