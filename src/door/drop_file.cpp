#include "door/drop_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>

#include "door/drop_line.hpp"
#include "door/drop_values.hpp"
#include "door/handed_line.hpp"
#include "util/decimal.hpp"
#include "util/dos_name.hpp"
#include "util/end_of_run.hpp"
#include "util/whole_file.hpp"

namespace plebix {
namespace {

// Drop files are a few hundred bytes; what lies beyond this is no drop file's and is not
// read, so a huge file (a sparse one made by mistake) costs no memory.
constexpr std::size_t kDropFileLimit = 64 * 1024;

// The line BBS packages know, then the path tried and why, for the sysop and the log.
[[noreturn]] void refuse_drop_file(const std::filesystem::path& path, const std::string& why) {
    std::cerr << "Cannot open input file.\n"
              << "plebix: drop file " << path.string() << ": " << why << "\n";
    throw EndOfRun{1, "drop file " + path.string() + ": " + why};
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

// What a reader needs of one line, for the notes it leaves in drop_file_problems.
struct NeededLine {
    int number;
    const char* what;  // "minutes left"
    bool numeric;
};

// "DOOR.SYS line 19 (minutes left)"; without a file name "line 19 (minutes left)".
std::string line_label(std::string_view file_name, const NeededLine& needed) {
    const std::string file = file_name.empty() ? "" : std::string(file_name) + " ";
    return file + "line " + std::to_string(needed.number) + " (" + needed.what + ")";
}

// The note for a line the reader needs that is missing, empty, or no number where one
// belongs; nothing when the line is sound.
std::optional<std::string> line_problem(const DropLines& lines, std::string_view file_name, const NeededLine& needed) {
    if (!lines.present(needed.number)) return line_label(file_name, needed) + " is missing";
    const std::string& text = lines.line(needed.number);
    if (text.empty()) return line_label(file_name, needed) + " is empty";
    if (needed.numeric && !starts_with_integer(text)) {
        return line_label(file_name, needed) + " is not a number: \"" + text + "\"";
    }
    return std::nullopt;
}

// Notes the lines that were not as needed and a time that ends the run at once: the file
// is read as it stands all the same, as DOS doors read it.
void note_problems(DoorInfo& info, const DropLines& lines, std::string_view file_name,
                   std::initializer_list<NeededLine> needed) {
    for (const NeededLine& line : needed) {
        if (auto problem = line_problem(lines, file_name, line)) info.drop_file_problems.push_back(*problem);
    }
    if (info.minutes_allowed <= 0) {
        info.drop_file_problems.push_back(std::string(file_name) + " gives the caller " +
                                          std::to_string(info.minutes_allowed) + " minutes: the run ends at once");
    }
}

constexpr std::int16_t kDoor32Local = 0;
constexpr std::int16_t kDoor32Telnet = 2;
constexpr int kLastStandardDescriptor = STDERR_FILENO;

}  // namespace

void read_dorinfo(DoorInfo& info, std::int16_t node, const std::string& directory, const Clock& clock) {
    const std::filesystem::path path = dorinfo_path(node, directory);
    const DropLines lines(open_drop_file(path), 12);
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
    note_problems(info, lines, path.filename().string(),
                  {{7, "caller's first name", false}, {12, "minutes left", true}});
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
    note_problems(info, lines, "DOOR.SYS",
                  {{1, "port", false}, {4, "node", true}, {10, "caller's name", false}, {19, "minutes left", true}});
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
    note_problems(info, lines, "CHAIN.TXT", {{3, "caller's name", false}, {16, "seconds left", true}});
}

void read_door32_sys(DoorInfo& info, const std::string& directory, const Clock& clock) {
    const std::filesystem::path path = resolve_dos_name(directory, "DOOR32.SYS");
    const DropLines lines(open_drop_file(path), 11, kDoor32LineMax);
    // The comm type decides whether a caller is on a line at all, and a node that is
    // there but no number would put the caller on another node: neither can be guessed.
    constexpr NeededLine kCommType{1, "comm type", true};
    if (auto problem = line_problem(lines, "", kCommType)) refuse_drop_file(path, *problem);
    constexpr NeededLine kNode{11, "node", true};
    if (!lines.line(11).empty()) {
        if (auto problem = line_problem(lines, "", kNode)) refuse_drop_file(path, *problem);
    }
    turn_checks_on(info);
    const std::int16_t comm_type = number_value(lines.line(1));
    info.local_mode = comm_type == kDoor32Local;
    const std::int64_t handle = parse_leading_integer(lines.line(2));
    // Standard input and output are the line already; a package that runs its doors on a
    // pty of its own names them (Mystic says 1) and speaks telnet to the caller itself.
    const bool handed_over = !info.local_mode && handle > kLastStandardDescriptor && is_inherited_descriptor(handle);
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
    split_name(lines.line(6).empty() ? lines.line(7) : lines.line(6), info.caller_first_name, info.caller_last_name);
    info.security_level = number_value(lines.line(8));
    allow_minutes(info, number_value(lines.line(9)), clock.now_seconds());
    info.graphics = number_value(lines.line(10));
    if (!lines.line(11).empty()) info.node = number_value(lines.line(11));
    const bool named = !lines.line(6).empty() || !lines.line(7).empty();
    if (!named) info.drop_file_problems.push_back("DOOR32.SYS lines 6 and 7 (caller's name and handle) are empty");
    note_problems(info, lines, "DOOR32.SYS", {{9, "minutes left", true}});
}

}  // namespace plebix
