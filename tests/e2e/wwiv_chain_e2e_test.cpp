// The WWIV chain wrapper as WWIV runs it: from WWIV's own root directory, with the node
// and the path of the DOOR.SYS it wrote. The door must work in the board, not where WWIV
// started it.

#include "e2e/lunch_board.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace plebix {
namespace {

namespace fs = std::filesystem;

TEST_F(LunchBoard, TheWwivChainRunsTheDoorInTheBoardWhereverWwivStartsIt) {
    TempBoard prefix;  // an installed tree: PREFIX/bin/plebix, PREFIX/share/plebix/samples
    TempBoard wwiv_root;
    fs::create_directories(prefix.path() / "share/plebix/samples");
    fs::create_directories(prefix.path() / "bin");
    fs::copy_file(fs::path(PLEBIX_SOURCE_DIR) / "data/samples/plebix-wwiv",
                  prefix.path() / "share/plebix/samples/plebix-wwiv");
    fs::create_symlink(PLEBIX_BINARY, prefix.path() / "bin/plebix");
    const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text({3, "Jane Caller", 60, 0}));

    PtyOptions options;
    options.binary = (prefix.path() / "share/plebix/samples/plebix-wwiv").string();
    options.arguments = {"3", (board.path() / directory / "DOOR.SYS").string()};
    options.working_directory = wwiv_root.path();
    options.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PLEBIX_LOG=none",
                           "PLEBIX_BOARD=" + board.path().string()};
    PtySession chain(options);
    // Jane's vote is in the board's USER_IDX.DAT: the door found the board's files.
    answer(chain, kMenuPrompt, "1\r");
    await_prompt(chain, "Change your vote?");
    chain.send("N");
    quit(chain);
    EXPECT_FALSE(fs::exists(wwiv_root.path() / "USER_IDX.DAT")) << "nothing is left in WWIV's root";
}

}  // namespace
}  // namespace plebix
