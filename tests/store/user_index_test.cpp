#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/failing_file_calls.hpp"

namespace plebix::testing {
namespace {

using UserIndexTest = StoreTest;

struct StartingUserFile {
    std::string name;
    std::string bytes;
    bool missing = false;
    std::size_t caller_index = 0;  // where the new record lands
};

class NewCallerTest : public StoreTest, public ::testing::WithParamInterface<StartingUserFile> {};

// The new record goes after the last whole record; a part record left by a broken write
// is overwritten, so nothing before it moves and the file is whole records again.
TEST_P(NewCallerTest, AppendsTheCallerAfterTheWholeRecords) {
    const StartingUserFile& start = GetParam();
    if (!start.missing) write("USER_IDX.DAT", start.bytes);

    const UserLookup lookup = store.find_or_add_caller("Ann", "Lee");
    ASSERT_TRUE(lookup.status.ok()) << lookup.status.message();
    EXPECT_TRUE(lookup.created);
    EXPECT_EQ(lookup.caller, user("Ann", "Lee"));

    const std::string after = read("USER_IDX.DAT");
    const std::size_t kept = start.caller_index * kUserRecordSize;
    ASSERT_EQ(after.size(), kept + kUserRecordSize);
    EXPECT_EQ(after.substr(0, kept), start.bytes.substr(0, kept));
    EXPECT_EQ(after.substr(kept), user_bytes({user("Ann", "Lee")}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NewCallerTest,
    ::testing::Values(StartingUserFile{"Missing", "", true, 0}, StartingUserFile{"Empty", "", false, 0},
                      StartingUserFile{"HundredGarbageBytes", std::string(100, '\x9C'), false, 0},
                      StartingUserFile{"TwoRecordsAndAFragment",
                                       user_bytes({user("Bo", "Yu"), user("Cy", "Ng")}) + std::string(50, 'Z'), false,
                                       2}),
    CaseName{});

// The name of a USER_IDX.DAT the first caller made must outlive a crash as its record does.
TEST_F(UserIndexTest, TheDirectoryIsSyncedAfterTheFileIsMadeAndOnlyThen) {
    FailingFileCalls calls;
    VoteStore watched(dir.path(), hooks, calls);
    ASSERT_TRUE(watched.find_or_add_caller("Ann", "Lee").status.ok());
    EXPECT_EQ(calls.fsynced, std::vector<std::filesystem::path>{std::filesystem::canonical(dir.path())});
    calls.fsynced.clear();
    ASSERT_TRUE(watched.find_or_add_caller("Bo", "Yu").status.ok());  // a second caller: the file is there
    EXPECT_EQ(calls.fsynced, std::vector<std::filesystem::path>{});
}

TEST_F(UserIndexTest, AKnownCallerIsFoundIgnoringCaseWithTheStoredSpelling) {
    const std::string bytes = user_bytes({user("Bo", "Yu"), user("John", "Smith", {{4, 2}})});
    write("USER_IDX.DAT", bytes);
    const UserLookup lookup = store.find_or_add_caller("JOHN", "SMITH");
    EXPECT_FALSE(lookup.created);
    EXPECT_EQ(lookup.caller, user("John", "Smith", {{4, 2}}));
    EXPECT_EQ(read("USER_IDX.DAT"), bytes);
}

TEST_F(UserIndexTest, AnEmptyLastNameMatchesOnlyAnEmptyLastName) {
    write("USER_IDX.DAT", user_bytes({user("Sysop", "X")}));
    EXPECT_TRUE(store.find_or_add_caller("Sysop", "").created);
    EXPECT_FALSE(store.find_or_add_caller("sysop", "").created);
    EXPECT_EQ(read("USER_IDX.DAT").size(), 2 * kUserRecordSize);
}

TEST_F(UserIndexTest, OfTwoRecordsForOneCallerTheFirstCounts) {
    write("USER_IDX.DAT", user_bytes({user("Ann", "Lee", {{0, 1}}), user("ANN", "LEE", {{0, 2}})}));
    EXPECT_EQ(store.find_or_add_caller("Ann", "Lee").caller.vote[0], 1);
}

// A name longer than the field is cut the same way when stored and when matched, so the
// caller is found on the next run rather than appended again.
TEST_F(UserIndexTest, ALongNameIsCutAndFoundAgain) {
    const std::string first(40, 'F');
    const UserLookup created = store.find_or_add_caller(first, "Lee");
    EXPECT_EQ(created.caller.first_name, std::string(35, 'F'));
    EXPECT_FALSE(store.find_or_add_caller(first, "Lee").created);
    EXPECT_EQ(read("USER_IDX.DAT").size(), kUserRecordSize);
}

TEST_F(UserIndexTest, AFileThatCannotBeOpenedIsAProblemWithoutAWait) {
    std::filesystem::create_directory(file("USER_IDX.DAT"));
    const UserLookup lookup = store.find_or_add_caller("Ann", "Lee");
    EXPECT_NE(lookup.status.message().find("USER_IDX.DAT"), std::string::npos) << lookup.status.message();
    EXPECT_TRUE(hooks.waited_for.empty());
}

}  // namespace
}  // namespace plebix::testing
