/*
 * Makes a fresh directory from a template, copies the listed screen files into it from the source
 * tree, and deletes the whole tree on destruction. The other methods join a file name to that
 * directory's path.
 */
#include "e2e/temp_board.hpp"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace plebix {

namespace {

constexpr const char* kScreenFiles[] = {"SYSOP.MNU", "USER.MNU", "LIST.HDR", "RESULT.HDR"};

}  // namespace

TempBoard::TempBoard() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plebix-board-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so pattern is the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a board directory");
    path_ = pattern;
    const std::filesystem::path screens = std::filesystem::path(PLEBIX_SOURCE_DIR) / "data" / "screens";
    for (const char* name : kScreenFiles) std::filesystem::copy_file(screens / name, path_ / name);
}

TempBoard::~TempBoard() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempBoard::write_file(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a failed open or write to light.
    if (!out.flush()) throw std::runtime_error("cannot write " + std::string(name));
}

void TempBoard::remove_file(std::string_view name) const { std::filesystem::remove(path_ / name); }

}  // namespace plebix
