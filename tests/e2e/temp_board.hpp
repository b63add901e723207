#pragma once

#include <filesystem>
#include <string_view>

namespace plebix {

// A board directory for one run of the door: a new directory under the system's temp
// directory holding copies of the default screen files (data/screens), removed with
// everything in it when the board ends.
class TempBoard {
public:
    TempBoard();
    ~TempBoard();
    TempBoard(const TempBoard&) = delete;
    TempBoard& operator=(const TempBoard&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Replaces or creates a file of the board with exactly these bytes.
    void write_file(std::string_view name, std::string_view bytes) const;
    void remove_file(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace plebix
