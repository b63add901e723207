/*
 * Moves a test into a fresh temporary directory, reads and writes files there by name, and at the
 * end returns to the earlier directory and deletes everything.
 */
#include "support/door_harness.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plebix::testing {

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "plebix-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real name only
    // once the call has succeeded.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // Steps out first, so that the process isn't left standing in a deleted directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

std::string ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // its path is returned.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
}

std::string ScratchDirectory::read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ScratchDirectory::add_screen_files() const {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(PLEBIX_SOURCE_DIR) / "data/screens")) {
        if (entry.path().extension() != ".py")
            std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
    }
}

}  // namespace plebix::testing
