/*
 * Prepares DoorInfo for a run: it brings the path into the form the readers expect, then lets the
 * type choose a reader or the console defaults. The node is stored before that choice, so a reader
 * that takes the node from its file, or local_defaults, can replace it.
 */
#include "door/load_dropfile.hpp"

#include <filesystem>
#include <system_error>

#include "door/drop_file.hpp"
#include "util/string_helpers.hpp"

namespace plebix {

void load_dropfile(DoorInfo& info, std::int16_t type, std::int16_t node, std::string path, const Clock& clock) {
    // Some packages can name only the drop file itself (ENiGMA's {dropFilePath}): its
    // directory is meant.
    std::error_code error;
    // "/bbs/n1/door.sys" becomes "/bbs/n1". With the error argument a path that cannot be examined
    // gives false instead of throwing, and is then kept as a directory.
    if (std::filesystem::is_regular_file(path, error)) path = std::filesystem::path(path).parent_path().string();
    // The empty test must come first, because back() on an empty string is undefined.
    if (path.empty() || path.back() != '/') append_char(path, '/');
    info.node = node;
    switch (type) {
    case kDropfileDorinfo: read_dorinfo(info, node, path, clock); break;
    case kDropfileDoorSys: read_door_sys(info, path, clock); break;
    case kDropfileChainTxt: read_chain_txt(info, path, clock); break;
    case kDropfileDoor32: read_door32_sys(info, path, clock); break;
    case kDropfileLocal: local_defaults(info, clock); break;
    // An unknown type leaves info as it was except for the node.
    default: break;
    }
}

void local_defaults(DoorInfo& info, const Clock& clock) {
    info.carrier_check = false;
    info.time_check = false;
    info.status_line = false;
    info.node = 1;
    info.bbs_name.clear();
    info.sysop_first_name = "Sysop";
    info.sysop_last_name.clear();
    info.port = 0;
    info.local_mode = true;
    info.speed = 38400;
    info.caller_first_name = "Sysop";
    info.caller_last_name.clear();
    info.caller_location.clear();
    info.graphics = 2;
    info.security_level = 999;
    allow_minutes(info, 30, clock.now_seconds());
}

}  // namespace plebix
