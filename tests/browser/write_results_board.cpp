// Writes the results views' board (VOTES.DAT) into the directory given, for the tests that
// look at those views from outside the test binary.

#include <fstream>
#include <iostream>

#include "admin/board_files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_results_board DIR\n";
        return 2;
    }
    std::ofstream out(std::string(argv[1]) + "/VOTES.DAT", std::ios::binary);
    out << plebix::testing::topic_file_image(plebix::testing::results_board());
    return out.flush() ? 0 : 1;
}
