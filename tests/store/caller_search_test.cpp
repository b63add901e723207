#include "store/caller_search.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/store_fixture.hpp"

namespace plebix::testing {
namespace {

// Name fields given as raw bytes, as another program may have written them.
struct RawNames {
    const char* what;
    std::string first_field;
    std::string last_field;
    std::string first;  // the caller asked for
    std::string last;
    bool same;
};

UserImage record_with_fields(const std::string& first_field, const std::string& last_field) {
    UserImage image{};
    std::copy(first_field.begin(), first_field.end(), image.begin() + user_offset::kFirstName);
    std::copy(last_field.begin(), last_field.end(), image.begin() + user_offset::kLastName);
    return image;
}

// The raw comparison must agree with decoding the record and comparing the names.
TEST(CallerName, MatchesRawBytesAsTheDecodedNamesCompare) {
    using namespace std::string_literals;
    const std::vector<RawNames> cases = {
        {"case folded", "ANN", "lee", "ann", "LEE", true},
        {"bytes after the NUL", "Ann\0junk"s, "Lee\0\x01\x02"s, "Ann", "Lee", true},
        {"a longer stored name", "Anne", "Lee", "Ann", "Lee", false},
        {"a shorter stored name", "An", "Lee", "Ann", "Lee", false},
        {"other last name", "Ann", "Lea", "Ann", "Lee", false},
        {"names swapped", "Lee", "Ann", "Ann", "Lee", false},
        {"a full field without NUL", std::string(36, 'F'), "X", std::string(40, 'f'), "X", true},
        {"the field's last byte is no text", std::string(35, 'F') + "G", "X", std::string(35, 'F'), "X", true},
        {"only a-z fold",
         "\x81"
         "ber",
         "X",
         "\x9A"
         "ber",
         "X", false},
        {"0x20 apart but no letters", "@[", "X", "`{", "X", false},
        {"a space where the NUL should be", "Ann ", "Lee", "Ann", "Lee", false},
        {"long names differing late", "Bartholomew-Fitzgerald", "X", "BARTHOLOMEW-FITZGERALb", "X", false},
        {"long names case folded", "Bartholomew-Fitzgerald", "X", "BARTHOLOMEW-FITZGERALD", "X", true},
        {"a NUL in the asked name ends it", "Ann", "Lee", "Ann\0Bob"s, "Lee", true},
        {"both empty", "", "", "", "", true},
        {"empty against a name", "", "", "Ann", "", false},
    };
    for (const RawNames& c : cases) {
        const UserImage image = record_with_fields(c.first_field, c.last_field);
        const UserRecord decoded = decode_user(image);
        EXPECT_EQ(CallerName(c.first, c.last).matches(image), c.same) << c.what;
        EXPECT_EQ(same_caller(decoded.first_name, decoded.last_name, c.first, c.last), c.same) << c.what;
    }
}

class CallerSearchTest : public StoreTest {
protected:
    // count callers "Caller <index>", each with a vote for slot 0.
    static std::vector<UserRecord> callers(int count) {
        std::vector<UserRecord> records;
        for (int i = 0; i < count; ++i) records.push_back(user("Caller", std::to_string(i), {{0, 1}}));
        return records;
    }
    // Writes bytes at offset of a file, which grows with a hole before them.
    void write_at(std::string_view name, std::uint64_t offset, const std::string& bytes) const {
        const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
};

// Records at the edges of the chunks the file is read in are found like any other.
TEST_F(CallerSearchTest, FindsCallersAcrossChunkEdgesWithoutChangingTheFile) {
    const std::string bytes = user_bytes(callers(1600)) + std::string(100, 'Z');
    write("USER_IDX.DAT", bytes);
    for (const int index : {0, 761, 762, 763, 1523, 1524, 1599}) {
        const UserLookup lookup = store.find_or_add_caller("caller", std::to_string(index));
        EXPECT_FALSE(lookup.created) << index;
        EXPECT_EQ(lookup.caller, user("Caller", std::to_string(index), {{0, 1}})) << index;
    }
    EXPECT_EQ(read("USER_IDX.DAT"), bytes);
}

// A sparse file's holes read as empty records: a caller behind a gigabyte of them is
// found, and a new one goes after the last whole record.
TEST_F(CallerSearchTest, ASparseFileIsSearchedAndAppendedToAtItsEnd) {
    constexpr std::uint64_t kGap = 1ULL << 30;
    const std::uint64_t ann_at = (kGap / kUserRecordSize) * kUserRecordSize;
    write_at("USER_IDX.DAT", 0, user_bytes({user("Bo", "Yu")}));
    write_at("USER_IDX.DAT", ann_at, user_bytes({user("Ann", "Lee", {{3, 2}})}) + "part");

    EXPECT_EQ(store.find_or_add_caller("Ann", "Lee").caller, user("Ann", "Lee", {{3, 2}}));
    EXPECT_FALSE(store.find_or_add_caller("Bo", "Yu").created);
    const UserLookup cy = store.find_or_add_caller("Cy", "Ng");
    EXPECT_TRUE(cy.created);
    EXPECT_EQ(std::filesystem::file_size(file("USER_IDX.DAT")), ann_at + 2 * kUserRecordSize);
    // A caller without names is the first empty record, as decoding every record finds.
    EXPECT_FALSE(store.find_or_add_caller("", "").created);
}

// The place kept from start-up is only a guess: another program may have rewritten the
// file since, and the vote must go to the caller's record wherever it now is.
TEST_F(CallerSearchTest, AVoteFindsTheCallerWhenTheKeptPlaceHoldsSomeoneElse) {
    const TopicRecord pets = topic("Pets?", {{"Cats", 0}, {"Dogs", 0}});
    write("VOTES.DAT", topic_bytes({pets}));
    write("USER_IDX.DAT", user_bytes({user("Bo", "Yu"), user("Cy", "Ng"), user("Ann", "Lee")}));
    const UserRecord ann = store.find_or_add_caller("Ann", "Lee").caller;

    write("USER_IDX.DAT", user_bytes({user("Ann", "Lee"), user("Bo", "Yu"), user("Cy", "Ng")}));
    ASSERT_EQ(store.store_vote(0, pets, ann, 2).result, ChangeResult::stored);
    EXPECT_EQ(read("USER_IDX.DAT"), user_bytes({user("Ann", "Lee", {{0, 2}}), user("Bo", "Yu"), user("Cy", "Ng")}));

    write("USER_IDX.DAT", user_bytes({user("Bo", "Yu")}));
    const VoteOutcome gone = store.store_vote(0, pets, ann, 1);
    EXPECT_EQ(gone.result, ChangeResult::file_problem);
    EXPECT_EQ(read("USER_IDX.DAT"), user_bytes({user("Bo", "Yu")}));
}

TEST_F(CallerSearchTest, ADeletionClearsVotesInEveryChunkAndAroundHoles) {
    const TopicRecord pets = topic("Pets?", {{"Cats", 1}});
    write("VOTES.DAT", topic_bytes({pets}));
    const std::string many = user_bytes(callers(1000));
    const std::uint64_t after_hole = 4000 * kUserRecordSize;
    write_at("USER_IDX.DAT", 0, many);
    write_at("USER_IDX.DAT", after_hole, user_bytes({user("Ann", "Lee", {{0, 1}, {1, 1}})}));

    ASSERT_EQ(store.store_topic_deletion(0, pets).result, ChangeResult::stored);
    std::string expected = many;
    for (int i = 0; i < 1000; ++i) put_int16(expected, i * kUserRecordSize + 72, 0);
    expected.resize(after_hole, '\0');
    expected += user_bytes({user("Ann", "Lee", {{1, 1}})});
    EXPECT_EQ(read("USER_IDX.DAT"), expected);
}

}  // namespace
}  // namespace plebix::testing
