#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/records.hpp"
#include "store/storage_hooks.hpp"
#include "store/topic_settings.hpp"
#include "store/vote_store.hpp"
#include "support/door_harness.hpp"

namespace plebix::testing {

// Counts what the store asked while it waited.
class CountingHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view file_name) override { waited_for.emplace_back(file_name); }
    void still_waiting() override { ++checks; }

    std::vector<std::string> waited_for;
    int checks = 0;
};

// A topic in use: choices given as (first line, votes); total_votes is their sum.
TopicRecord topic(std::string text, std::vector<std::pair<std::string, int>> choices, std::string creator = "Ann Lee",
                  bool allow_add = false);
// A free record, as a made-up file holds one.
TopicRecord free_topic();
UserRecord user(std::string first, std::string last, std::vector<std::pair<int, int>> votes_by_slot = {});

std::string topic_bytes(const std::vector<TopicRecord>& records);
std::string user_bytes(const std::vector<UserRecord>& records);
// count free records, as a sysop makes VOTES.DAT.
std::string free_topic_file(int count);

// Makes the change journal beside directory's VOTES.DAT, as the first change would, so
// that a test can limit or fail what comes after it.
void make_journal(const std::filesystem::path& directory);

// A VOTES.EXT holding settings for the given slots, each guarded for the topic given
// with it, as plebix-admin writes them.
struct SlotSettingsFor {
    int slot;
    TopicRecord topic;
    TopicSettings settings;
};
std::string settings_file_bytes(const std::vector<SlotSettingsFor>& slots, const BoardSettings& board = {});

// Sets the int16 at offset of a file's bytes, little-endian, as the format stores it.
void put_int16(std::string& bytes, std::size_t offset, int value);

// A scratch directory with a VoteStore over it.
class StoreTest : public ::testing::Test {
protected:
    std::filesystem::path file(std::string_view name) const { return dir.path() / name; }
    void write(std::string_view name, const std::string& bytes) const { dir.write(std::string(name), bytes); }
    std::string read(std::string_view name) const { return dir.read(std::string(name)); }
    bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

    ScratchDirectory dir;
    CountingHooks hooks;
    VoteStore store{dir.path(), hooks};
};

}  // namespace plebix::testing
