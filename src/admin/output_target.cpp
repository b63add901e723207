#include "admin/output_target.hpp"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "store/records.hpp"
#include "store/vote_store.hpp"
#include "util/dos_name.hpp"

namespace plebix {
namespace {

// Every file a board keeps its data in; VOTES.EXT is the side file of newer boards.
constexpr std::array<std::string_view, 3> kBoardFiles = {kTopicFileName, kUserFileName, "VOTES.EXT"};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

std::optional<struct stat> status_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The descriptor a path such as /dev/stdout or /proc/self/fd/3 stands for. Opening one
// of them again would give a pipe or socket a second, unrelated open, or a file a new
// offset; renaming over one would replace the link itself.
std::optional<int> descriptor_named(const std::filesystem::path& path) {
    const std::string text = path.lexically_normal().string();
    if (text == "/dev/stdout") return 1;
    if (text == "/dev/stderr") return 2;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!text.starts_with(prefix)) continue;
        const std::string_view digits = std::string_view(text).substr(prefix.size());
        int fd = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return fd;
    }
    return std::nullopt;
}

// The board file target is, by inode (any hard or symbolic link) or, for one not made
// yet, by its name in the board's directory in any case.
std::optional<std::string_view> board_file_at(const std::filesystem::path& board_directory,
                                              const std::filesystem::path& target) {
    const auto target_status = status_of(target);
    const auto parent_status = status_of(target.has_parent_path() ? target.parent_path() : ".");
    const auto board_status = status_of(board_directory.empty() ? "." : board_directory);
    const bool in_board_directory = parent_status && board_status && same_inode(*parent_status, *board_status);
    for (const std::string_view name : kBoardFiles) {
        if (in_board_directory && same_ignoring_case(target.filename().string(), name)) return name;
        const auto found = find_dos_name(board_directory, name);
        if (!found || !target_status) continue;
        const auto board_file = status_of(*found);
        if (board_file && same_inode(*board_file, *target_status)) return name;
    }
    return std::nullopt;
}

OutputTarget refused(std::string reason) {
    OutputTarget target;
    target.refusal = std::move(reason);
    return target;
}

}  // namespace

OutputTarget output_target(const std::filesystem::path& board_directory, const std::filesystem::path& given) {
    if (const auto fd = descriptor_named(given)) {
        OutputTarget target;
        target.kind = OutputTarget::Kind::descriptor;
        target.descriptor = *fd;
        return target;
    }
    std::filesystem::path path = given;
    std::error_code error;
    // A symlink to an existing file stands for that file: the new file is made beside it.
    if (std::filesystem::is_symlink(given, error)) {
        const std::filesystem::path resolved = std::filesystem::canonical(given, error);
        if (!error) path = resolved;
    }
    if (const auto board_file = board_file_at(board_directory, path)) {
        return refused("is the board's " + std::string(*board_file) + "; nothing was written");
    }
    const auto status = status_of(path);
    if (status && S_ISDIR(status->st_mode)) return refused("is a directory, not a file");
    OutputTarget target;
    target.kind =
        status && !S_ISREG(status->st_mode) ? OutputTarget::Kind::written_in_place : OutputTarget::Kind::replaced;
    target.path = path;
    return target;
}

}  // namespace plebix
