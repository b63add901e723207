#pragma once

#include <cstddef>
#include <string>

namespace plebix {

// A large screen file for whole-process benchmarks: rows of CP437 shades and blocks in
// changing colours, in the door's SGR subset, with "\n\r" line ends, until the file has
// about `size` bytes.
inline std::string dense_art(std::size_t size) {
    static constexpr unsigned char kGlyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD};
    std::string art;
    for (int row = 0; art.size() < size; ++row) {
        for (int column = 0; column < 79; ++column) {
            if (column % 4 == 0) {
                const int colour = (row + column / 4) % 8;
                art += "\x1b[" + std::string(colour % 2 ? "1;" : "0;") + std::to_string(30 + colour) + ";" +
                       std::to_string(40 + (colour + 3) % 8) + "m";
            }
            art += static_cast<char>(kGlyphs[(row * 3 + column) % 8]);
        }
        art += "\x1b[0m\n\r";
    }
    return art;
}

}  // namespace plebix
