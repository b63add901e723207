#include "door/drop_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>

#include "door/drop_line.hpp"
#include "door/handed_line.hpp"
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

// The line BBS packages know, then the path tried and why, for the sysop's log.
[[noreturn]] void refuse_drop_file(const std::filesystem::path& path, const std::string& why) {
    std::cerr << "Cannot open input file.\n"
              << "plebix: drop file " << path.string() << ": " << why << "\n";
    throw EndOfRun{1};
}

DropFileText open_drop_file(const std::filesystem::path& path) {
    std::optional<std::string> bytes = read_whole_file(path, kDropFileLimit);
    if (!bytes) refuse_drop_file(path, why_unreadable(path));
    return DropFileText{std::move(*bytes)};
}

void turn_checks_on(DoorInfo& info) {
    info.carrier_check = true;
    info.time_check = true;
    info.status_line = true;
}

bool is_dorinfo_name(std::string_view name) {
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    std::string folded(name);
    for (char& c : folded) c = upper(c);
    return folded.size() > 11 && folded.starts_with("DORINFO") && folded.ends_with(".DEF");
}

// The one DORINFO*.DEF of the directory, for the packages that name it after their own
// scheme (DORINFO0.DEF for node 10, DORINFOa.DEF for 11): a node's drop-file directory
// holds only its own. Nothing when there is none, or more than one to choose from.
std::optional<std::filesystem::path> only_dorinfo_in(const std::string& directory) {
    std::optional<std::filesystem::path> found;
    std::error_code error;
    std::filesystem::directory_iterator entry(directory, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (!is_dorinfo_name(entry->path().filename().string())) continue;
        if (found) return std::nullopt;
        found = entry->path();
    }
    return found;
}

std::filesystem::path dorinfo_path(std::int16_t node, const std::string& directory) {
    const std::string decimal_name = "DORINFO" + std::to_string(node) + ".DEF";
    if (auto found = find_dos_name(directory, decimal_name)) return *found;
    if (node >= 10 && node <= 35) {
        const char letter = static_cast<char>('A' + (node - 10));
        const std::string letter_name = std::string("DORINFO") + letter + ".DEF";
        if (auto found = find_dos_name(directory, letter_name)) return *found;
    }
    if (auto only = only_dorinfo_in(directory)) return *only;
    return std::filesystem::path(directory) / decimal_name;
}

// Open in this process and left open across exec: the descriptors the door opens itself
// are all close-on-exec, so one that happens to take the same number is not mistaken for
// the BBS's.
bool is_inherited_descriptor(std::int64_t handle) {
    if (handle < 0 || handle > INT_MAX) return false;
    const int flags = fcntl(static_cast<int>(handle), F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

constexpr std::int16_t kDoor32Local = 0;
constexpr std::int16_t kDoor32Telnet = 2;
constexpr int kLastStandardDescriptor = STDERR_FILENO;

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
    info.caller_home_phone = lines.line(12);
    // Line 14 is the caller's password on the board: nothing here needs it, so no copy
    // of it is kept.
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

void read_door32_sys(DoorInfo& info, const std::string& directory, const Clock& clock) {
    const std::filesystem::path path = resolve_dos_name(directory, "DOOR32.SYS");
    const DropLines lines(open_drop_file(path), 11, kDoor32LineMax);
    turn_checks_on(info);
    const std::int16_t comm_type = number_value(lines.line(1));
    info.local_mode = comm_type == kDoor32Local;
    const std::int64_t handle = parse_leading_integer(lines.line(2));
    // Standard input and output are the line already; a package that runs its doors on a
    // pty of its own names them (Mystic says 1) and speaks telnet to the caller itself.
    const bool handed_over =
        !info.local_mode && handle > kLastStandardDescriptor && is_inherited_descriptor(handle);
    info.inherited_line = handed_over ? static_cast<int>(handle) : -1;
    info.telnet_line = handed_over && comm_type == kDoor32Telnet;
    // A descriptor that is no line (a log file, a listening socket) would take the
    // caller's screens or feed the door keys that no caller typed.
    if (handed_over) {
        if (const auto refusal = handed_line_refusal(info.inherited_line, info.telnet_line)) {
            refuse_drop_file(path, "comm handle " + std::to_string(handle) + " " + *refusal);
        }
    }
    info.speed = speed_value(lines.line(3));
    info.bbs_name = lines.line(4);
    split_name(lines.line(6).empty() ? lines.line(7) : lines.line(6), info.caller_first_name,
               info.caller_last_name);
    info.security_level = number_value(lines.line(8));
    allow_minutes(info, number_value(lines.line(9)), clock.now_seconds());
    info.graphics = number_value(lines.line(10));
    if (!lines.line(11).empty()) info.node = number_value(lines.line(11));
}

}  // namespace plebix
