#include "door/drop_file.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

#include "door/drop_line.hpp"
#include "door/drop_values.hpp"
#include "util/decimal.hpp"
#include "util/dos_name.hpp"
#include "util/end_of_run.hpp"
#include "util/whole_file.hpp"

namespace plebix {
namespace {

// Drop files are a few hundred bytes; what lies beyond this is no drop file's and is not
// read, so a huge file (a sparse one made by mistake) costs no memory.
constexpr std::size_t kDropFileLimit = 64 * 1024;

DropFileText open_drop_file(const std::filesystem::path& path) {
    std::optional<std::string> bytes = read_whole_file(path, kDropFileLimit);
    if (!bytes) {
        std::cerr << "Cannot open input file.\n";
        throw EndOfRun{1};
    }
    return DropFileText{std::move(*bytes)};
}

void turn_checks_on(DoorInfo& info) {
    info.carrier_check = true;
    info.time_check = true;
    info.status_line = true;
}

std::filesystem::path dorinfo_path(std::int16_t node, const std::string& directory) {
    const std::string decimal_name = "DORINFO" + std::to_string(node) + ".DEF";
    if (auto found = find_dos_name(directory, decimal_name)) return *found;
    if (node >= 10 && node <= 35) {
        const char letter = static_cast<char>('A' + (node - 10));
        const std::string letter_name = std::string("DORINFO") + letter + ".DEF";
        if (auto found = find_dos_name(directory, letter_name)) return *found;
    }
    return std::filesystem::path(directory) / decimal_name;
}

}  // namespace

void read_dorinfo(DoorInfo& info, std::int16_t node, const std::string& directory, const Clock& clock) {
    const DropLines lines(open_drop_file(dorinfo_path(node, directory)), 12);
    turn_checks_on(info);
    info.node = node;
    info.bbs_name = lines.line(1);
    info.sysop_first_name = lines.line(2);
    info.sysop_last_name = lines.line(3);
    apply_com_port(info, lines.line(4));
    info.speed = speed_value(lines.line(5));
    info.caller_first_name = lines.line(7);
    info.caller_last_name = lines.line(8);
    info.caller_location = lines.line(9);
    info.graphics = number_value(lines.line(10));
    info.security_level = number_value(lines.line(11));
    allow_minutes(info, number_value(lines.line(12)), clock.now_seconds());
}

void read_door_sys(DoorInfo& info, const std::string& directory, const Clock& clock) {
    const DropLines lines(open_drop_file(resolve_dos_name(directory, "DOOR.SYS")), 39);
    turn_checks_on(info);
    info.bbs_name.clear();
    apply_com_port(info, lines.line(1));
    info.node = number_value(lines.line(4));
    info.speed = speed_value(lines.line(5));
    split_name(lines.line(10), info.caller_first_name, info.caller_last_name);
    info.caller_location = lines.line(11);
    info.door_sys_line_12 = lines.line(12);
    info.door_sys_line_14 = lines.line(14);
    info.security_level = number_value(lines.line(15));
    allow_minutes(info, number_value(lines.line(19)), clock.now_seconds());
    split_name(lines.line(35), info.sysop_first_name, info.sysop_last_name);
    info.graphics = yes_no_value(lines.line(39)) ? 1 : 0;
}

void read_chain_txt(DoorInfo& info, const std::string& directory, const Clock& clock) {
    const DropLines lines(open_drop_file(resolve_dos_name(directory, "CHAIN.TXT")), 23);
    turn_checks_on(info);
    split_name(lines.line(3), info.caller_first_name, info.caller_last_name);
    info.security_level = number_value(lines.line(11));
    // Read wide: a long stay in seconds does not fit 16 bits, its minutes do.
    allow_minutes(info, clamp_to_int16(parse_leading_integer(lines.line(16)) / 60), clock.now_seconds());
    info.speed = speed_value(lines.line(20));
    if (info.speed == 0) info.local_mode = true;
    const std::int16_t com_number = number_value(lines.line(21));
    if (com_number == 0) {
        info.local_mode = true;
    } else {
        info.port = zero_based_port(com_number);
    }
    info.bbs_name = lines.line(22);
    split_name(lines.line(23), info.sysop_first_name, info.sysop_last_name);
}

}  // namespace plebix
