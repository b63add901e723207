/*
 * Finds a file whose name may differ in case from the one asked for. Both resolve functions and
 * file_exists go through find_dos_name, which tries the exact spelling before it scans the
 * directory. Filesystem errors go into an error_code instead of being thrown.
 */
#include "util/dos_name.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace plebix {
namespace {

// std::tolower would follow the locale; here bytes outside A to Z come back unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

std::optional<std::filesystem::path> find_dos_name(const std::filesystem::path& directory, std::string_view name) {
    const std::filesystem::path exact = directory / name;
    std::error_code error;
    if (std::filesystem::exists(exact, error)) return exact;

    // directory_iterator cannot open an empty path, so the scan uses "."; the result is still
    // built from directory, which keeps it relative.
    const std::filesystem::path listed = directory.empty() ? std::filesystem::path(".") : directory;
    std::optional<std::string> best;
    std::filesystem::directory_iterator entry(listed, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::string candidate = entry->path().filename().string();
        if (!equal_ignoring_ascii_case(candidate, name)) continue;
        // Entries come in no fixed order, so keeping the smallest makes the choice repeatable:
        // README.TXT wins over readme.txt, as 'R' sorts below 'r'.
        if (!best || candidate < *best) best = std::move(candidate);
    }
    if (!best) return std::nullopt;
    return directory / *best;
}

std::filesystem::path resolve_dos_name(const std::filesystem::path& directory, std::string_view name) {
    return find_dos_name(directory, name).value_or(directory / name);
}

std::filesystem::path resolve_dos_path(const std::filesystem::path& path) {
    return resolve_dos_name(path.parent_path(), path.filename().string());
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(resolve_dos_path(path), error);
}

}  // namespace plebix
