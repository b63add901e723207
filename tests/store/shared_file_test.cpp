#include "store/shared_file.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "store/store_fixture.hpp"
#include "support/without_root.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

using SharedFileTest = StoreTest;

OpenedShared open_votes(const std::filesystem::path& directory, StorageHooks& hooks,
                        Access access = Access::read_write) {
    return open_shared(directory, "VOTES.DAT", access, hooks);
}

TEST_F(SharedFileTest, AMissingFileIsNoProblemAndNoWait) {
    for (const Access access : {Access::read_only, Access::read_write}) {
        const OpenedShared opened = open_votes(dir.path(), hooks, access);
        EXPECT_TRUE(opened.missing());
        EXPECT_FALSE(exists("VOTES.DAT"));
    }
    EXPECT_TRUE(hooks.waited_for.empty());
}

TEST_F(SharedFileTest, CreatesUnderTheUpperCaseNameAndFindsAnyCase) {
    const OpenedShared created = open_shared(dir.path(), "USER_IDX.DAT", Access::read_write_create, hooks);
    ASSERT_TRUE(created.file);
    EXPECT_TRUE(std::filesystem::is_regular_file(file("USER_IDX.DAT")));

    write("votes.dat", "abc");
    const OpenedShared found = open_votes(dir.path(), hooks, Access::read_write_create);
    ASSERT_TRUE(found.file);
    EXPECT_EQ(found.file->size(), 3u);
    EXPECT_FALSE(exists("VOTES.DAT"));
}

TEST_F(SharedFileTest, ReadsAndWritesByPosition) {
    write("VOTES.DAT", "0123456789");
    OpenedShared opened = open_votes(dir.path(), hooks);
    ASSERT_TRUE(opened.file);
    SharedFile& shared = *opened.file;
    const std::array<std::uint8_t, 2> xy{'x', 'y'};
    ASSERT_TRUE(shared.write_at(4, xy).ok());
    std::array<std::uint8_t, 4> got{};
    ASSERT_TRUE(shared.read_at(3, got).ok());
    EXPECT_EQ(std::string(got.begin(), got.end()), "3xy6");
    EXPECT_FALSE(shared.read_at(8, got).ok()) << "only two bytes are left there";
    EXPECT_TRUE(shared.sync().ok());
    EXPECT_EQ(shared.size(), 10u);
    opened.file.reset();
    EXPECT_EQ(read("VOTES.DAT"), "0123xy6789");
}

// A file that cannot be opened for want of rights, or that is no file at all, is reported
// at once; only another holder's lock is worth waiting for.
TEST_F(SharedFileTest, AnUnopenableFileIsAProblemNamingItWithoutAWait) {
    std::filesystem::create_directory(file("VOTES.DAT"));
    for (const Access access : {Access::read_only, Access::read_write}) {
        const OpenedShared opened = open_votes(dir.path(), hooks, access);
        EXPECT_FALSE(opened.file);
        EXPECT_NE(opened.status.message().find("VOTES.DAT"), std::string::npos) << opened.status.message();
    }
    EXPECT_TRUE(hooks.waited_for.empty());
    EXPECT_EQ(hooks.checks, 0);
}

TEST_F(SharedFileTest, AFileWithoutRightsIsAProblemWithoutAWait) {
    write("VOTES.DAT", "x");
    run_without_root(dir.path(), [&] {
        std::filesystem::permissions(file("VOTES.DAT"), std::filesystem::perms::none);
        const OpenedShared opened = open_votes(dir.path(), hooks);
        EXPECT_FALSE(opened.file);
        EXPECT_NE(opened.status.message().find("Permission denied"), std::string::npos) << opened.status.message();
        EXPECT_TRUE(hooks.waited_for.empty());
    });
}

// The lock belongs to the open file description, so a second open in this process is
// another node as far as the lock is concerned. The wait blocks in the kernel, and the
// hooks are called back several times a second meanwhile.
TEST_F(SharedFileTest, WaitsWithOneMessageAndRegularChecksWhileAnotherHolderHasTheLock) {
    write("VOTES.DAT", "x");
    OpenedShared holder = open_votes(dir.path(), hooks);
    ASSERT_TRUE(holder.file);
    const auto start = std::chrono::steady_clock::now();
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        holder.file.reset();
    });
    CountingHooks waiter_hooks;
    const OpenedShared waiter = open_votes(dir.path(), waiter_hooks);
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    ASSERT_TRUE(waiter.file);
    EXPECT_EQ(waiter_hooks.waited_for, std::vector<std::string>{"VOTES.DAT"});
    EXPECT_GE(waiter_hooks.checks, 2) << "fewer than one check a second";
    // At most one check per tick, however long the wait took on a loaded machine.
    EXPECT_LE(waiter_hooks.checks, std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / 200 + 1);
}

TEST_F(SharedFileTest, AnUncontendedOpenNeverWaits) {
    write("VOTES.DAT", "x");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(open_votes(dir.path(), hooks).file);
    EXPECT_TRUE(hooks.waited_for.empty());
}

class EndingHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view) override {}
    void still_waiting() override { throw EndOfRun{1}; }
};

// A hung-up caller ends the wait; the descriptor that waited must not stay behind.
TEST_F(SharedFileTest, AHookEndingTheRunEndsTheWait) {
    write("VOTES.DAT", "x");
    OpenedShared holder = open_votes(dir.path(), hooks);
    ASSERT_TRUE(holder.file);
    const auto open_descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = open_descriptors();
    EndingHooks ending;
    EXPECT_THROW(open_shared(dir.path(), "VOTES.DAT", Access::read_write, ending), EndOfRun);
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace plebix::testing
