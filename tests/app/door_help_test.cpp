/*
 * Checks answer_help_or_version, which prints help or version text and returns an exit code, or
 * returns nothing when neither was asked for. The tests capture its output in a string and look at
 * its opening words, required mentions and line width.
 */
#include "app/door_help.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace plebix {
namespace {

// Replaces text on each call, even when there is no answer, so a later check never sees output
// left from an earlier call.
std::optional<int> answer(std::vector<const char*> arguments, std::string& text) {
    std::ostringstream out;
    const std::optional<int> code = answer_help_or_version(arguments, out);
    text = out.str();
    return code;
}

TEST(DoorHelp, HelpShowsTheUsageLineFirstAndEveryArgument) {
    std::string text;
    EXPECT_EQ(answer({"--help"}, text), 0);
    EXPECT_TRUE(text.starts_with("Usage: plebix [--SETTING=VALUE]... NODE DROPFILE-TYPE DROPFILE-DIRECTORY /P|/S\n"))
        << text;
    for (const char* mention : {"0 DORINFOn.DEF, 1 DOOR.SYS, 2 CHAIN.TXT, 32 DOOR32.SYS", "10 local mode",
                                "status mode", "--version", "--line=", "PLEBIX_CONSOLE", "--telnet=", "--charset=",
                                "--idle-minutes=", "--log=", "PLEBIX_LOG", "plebix-admin(8)"}) {
        EXPECT_NE(text.find(mention), std::string::npos) << mention;
    }
    // The usage screen of a wrong command line shows this name; the help must use the plain
    // command name instead.
    EXPECT_EQ(text.find("PLEBIX.EXE"), std::string::npos);
}

// getline strips the newline, so the limit of 80 counts the visible part of a line.
TEST(DoorHelp, EveryLineFitsAnEightyColumnTerminal) {
    std::string text;
    answer({"--help"}, text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(DoorHelp, VersionInTheGnuForm) {
    std::string text;
    EXPECT_EQ(answer({"--version"}, text), 0);
    EXPECT_TRUE(text.starts_with("plebix (Plebix) 1.0.0\nCopyright (C) ")) << text;
    EXPECT_NE(text.find("License MIT"), std::string::npos);
}

// No exit code means that the caller should carry on with the normal run, and in that case nothing
// may have been printed. An unknown option such as -x counts as unanswered here.
TEST(DoorHelp, AnywhereOnTheLineAndNowhereElse) {
    std::string text;
    EXPECT_EQ(answer({"1", "1", ".", "--help"}, text), 0);
    EXPECT_EQ(answer({"1", "1", ".", "/P"}, text), std::nullopt);
    EXPECT_EQ(text, "");
    EXPECT_EQ(answer({}, text), std::nullopt);
    EXPECT_EQ(answer({"-x"}, text), std::nullopt);  // the usage screen's business
    EXPECT_EQ(answer({"-h"}, text), 0);
    EXPECT_TRUE(text.starts_with("Usage: plebix")) << text;
}

}  // namespace
}  // namespace plebix
