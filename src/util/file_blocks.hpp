#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "util/unique_fd.hpp"

namespace plebix {

// A plain file read from its start to its end a block at a time, so that a file of any
// size is read in kBlockSize bytes of memory.
class FileBlocks {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Opens the file; is_open() is false when it cannot be opened or is no plain file (a
    // directory, a device, a FIFO, which could never end).
    explicit FileBlocks(const std::filesystem::path& path);

    bool is_open() const { return file_.get() >= 0; }
    // The next bytes of the file, valid until the next call; empty at its end, when a
    // read fails, and when the file is not open.
    std::span<const std::uint8_t> next();

private:
    UniqueFd file_;
    std::vector<std::uint8_t> block_;
};

}  // namespace plebix
