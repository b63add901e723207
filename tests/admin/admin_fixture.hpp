#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "admin/board_files.hpp"
#include "admin/waiting_hooks.hpp"
#include "store/records.hpp"
#include "support/door_harness.hpp"
#include "support/fakes.hpp"
#include "support/time_zone.hpp"

namespace plebix::testing {

// One run of the tool in a scratch directory, what it said and how it ended.
struct AdminRun {
    int code = -1;
    std::string out;
    std::string err;
};

UserRecord caller(const std::string& first, const std::string& last, const std::map<int, int>& votes_by_slot);

// 2026-12-24 21:30:00 UTC, when the fixture's results are read.
inline constexpr std::int64_t kResultsMoment = 1'798'147'800;

// The data files of one test, built up and written into the scratch directory.
class AdminFixture : public ::testing::Test {
protected:
    // A board directory as the README sets one up, 2775, so that any node may make
    // VOTES.JNL there when the first change needs it.
    AdminFixture() { std::filesystem::permissions(scratch.path(), std::filesystem::perms(02775)); }

    // With the tool's own waiting hooks, whose message goes to err.
    AdminRun run(const std::vector<std::string>& args);
    AdminRun run(const std::vector<std::string>& args, StorageHooks& hooks);

    // VOTES.DAT of records free records, with topics placed in their slots.
    void write_topics(const std::map<int, TopicRecord>& topics, int records = kMaxTopics);
    void write_users(const std::vector<UserRecord>& users);
    // A data file with these bytes and the mode plebix-admin init gives it.
    void write_board_file(const std::string& name, const std::string& bytes);

    std::string file_bytes(const std::string& name) const;
    TopicRecord topic_at(int slot) const;
    UserRecord user_at(int index) const;

    // The results are shown in local time: the board's zone is UTC unless a test says.
    TimeZone zone{"UTC0"};
    ScratchDirectory scratch;
    FakeClock clock{kResultsMoment};
};

}  // namespace plebix::testing
