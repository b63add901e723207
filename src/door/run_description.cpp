/*
 * Builds the text of the log's start line from the caller's name, the drop file type, the line and
 * the charset. describe_start joins the parts, and the helpers turn each code into words without
 * opening or changing anything.
 */
#include "door/run_description.hpp"

#include "door/load_dropfile.hpp"

namespace plebix {
namespace {

std::string dropfile_name(std::int16_t type) {
    switch (type) {
    case kDropfileDorinfo: return "DORINFO";
    case kDropfileDoorSys: return "DOOR.SYS";
    case kDropfileChainTxt: return "CHAIN.TXT";
    case kDropfileDoor32: return "DOOR32.SYS";
    case kDropfileLocal: return "local mode";
    default: return "type " + std::to_string(type) + " (no drop file read)";
    }
}

std::string line_name(const DoorInfo& info, const DoorSettings& settings) {
    if (info.local_mode) return "the console";
    // A named line wins over an inherited descriptor, and that over the standard streams, the same
    // order SystemPlatform::open_line follows. If one order changes without the other, the log
    // names a line the run did not open.
    std::string name = settings.line              ? *settings.line
                       : info.inherited_line >= 0 ? "descriptor " + std::to_string(info.inherited_line)
                                                  : "standard input and output";
    if (info.telnet_line) name += ", telnet";
    return name;
}

const char* charset_name(CallerCharset charset) {
    switch (charset) {
    case CallerCharset::cp437: return "cp437";
    case CallerCharset::utf8: return "utf-8";
    case CallerCharset::utf8_input: return "utf-8-input";
    case CallerCharset::automatic: return "auto";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new charset is not handled.
    return "cp437";
}

}  // namespace

std::string describe_start(const DoorInfo& info, const DoorSettings& settings, std::int16_t dropfile_type) {
    std::string caller = info.caller_first_name;
    if (!info.caller_last_name.empty()) caller += " " + info.caller_last_name;
    if (caller.empty()) caller = "(no name)";
    return "start: caller " + caller + ", " + dropfile_name(dropfile_type) + ", line " + line_name(info, settings) +
           ", charset " + charset_name(info.charset);
}

}  // namespace plebix
