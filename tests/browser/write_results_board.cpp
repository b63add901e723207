// Writes the results views' board (VOTES.DAT, and VOTES.EXT with one topic sealed until
// its close and one closed by hand) into the directory given, for the tests that look at
// those views from outside the test binary.

#include <fstream>
#include <iostream>

#include "admin/board_files.hpp"
#include "store/settings_file.hpp"

namespace {

// Topic 3 sealed until it closes in 2100, topic 4 closed by hand at 2026-12-24 20:30 UTC.
std::string settings_image(const std::map<int, plebix::TopicRecord>& board) {
    using namespace plebix;
    std::string image = empty_settings_file();
    const auto put = [&](int slot, TopicSettings settings) {
        settings.guard = settings_guard(board.at(slot));
        const SlotSettingsImage record = encode_slot_settings(settings);
        image.replace(slot_settings_position(slot), kSlotSettingsSize, std::string(record.begin(), record.end()));
    };
    TopicSettings sealed;
    sealed.results_rule = ResultsRule::after_close;
    sealed.closes_at = 4'102'444'800;
    put(3, sealed);
    TopicSettings closed;
    closed.closed_at = 1'798'144'200;
    closed.closed_by = "Sysop";
    put(5, closed);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_results_board DIR\n";
        return 2;
    }
    const auto board = plebix::testing::results_board();
    std::ofstream out(std::string(argv[1]) + "/VOTES.DAT", std::ios::binary);
    out << plebix::testing::topic_file_image(board);
    std::ofstream settings(std::string(argv[1]) + "/VOTES.EXT", std::ios::binary);
    settings << settings_image(board);
    return out.flush() && settings.flush() ? 0 : 1;
}
