// Every file call of every change made to fail in turn, once and then together with a
// call of the taking back: the change is stored whole, or both files are as they were, or
// (only when taking back failed too) the caller hears so and plebix-admin check names
// what was left.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "admin/file_check.hpp"
#include "store/decoded_files.hpp"
#include "store/forked_children.hpp"
#include "store/settings_file.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/failing_file_calls.hpp"
#include "util/unique_fd.hpp"

namespace plebix::testing {
namespace {

constexpr int kNewTopicSlot = 2;

// The outcome of a change, whatever its kind.
struct Told {
    ChangeResult result = ChangeResult::file_problem;
    std::string problem;
};

using Change = std::function<Told(VoteStore&)>;

// Slot 0 "Pets?" and slot 1 "Lunch?" (takes new choices), counted to match the callers'
// votes, so that check finds nothing before a change.
std::vector<TopicRecord> board() {
    return {topic("Pets?", {{"Cats", 1}, {"Dogs", 1}, {"Fish", 0}}), topic("Lunch?", {{"Soup", 1}}, "Bo Yu", true)};
}

std::string board_votes() { return topic_bytes(board()) + free_topic_file(kMaxTopics - 2); }

std::string board_users() {
    return user_bytes({user("Bo", "Yu", {{0, 2}, {1, 1}}), user("Ann", "Lee", {{0, 1}}), user("Cy", "Ng")});
}

Told vote(VoteStore& store, int slot, const UserRecord& caller, int choice, const ChoiceEntry* added = nullptr) {
    const VoteOutcome outcome = store.store_vote(slot, board()[slot], caller, choice, added);
    return {outcome.result, outcome.status.message()};
}

struct ChangeCase {
    std::string name;
    Change change;
    std::string kind = name;     // the change, whichever board it runs on
    bool with_settings = false;  // the board has a VOTES.EXT
};

// Slot 0 has settings that let it take votes, and slot 2, free, a record a topic that
// was there left behind, which a new topic's storing must clear.
TopicSettings open_settings() {
    TopicSettings settings;
    settings.closes_at = std::int64_t{1} << 40;
    settings.results_rule = ResultsRule::after_vote;
    settings.guard = settings_guard(board()[0]);
    return settings;
}

std::string board_settings_file() {
    std::string image = empty_settings_file();
    const SlotSettingsImage slot0 = encode_slot_settings(open_settings());
    image.replace(slot_settings_position(0), kSlotSettingsSize, std::string(slot0.begin(), slot0.end()));
    TopicSettings stale = open_settings();
    stale.guard = 12345;
    const SlotSettingsImage slot2 = encode_slot_settings(stale);
    image.replace(slot_settings_position(kNewTopicSlot), kSlotSettingsSize, std::string(slot2.begin(), slot2.end()));
    return image;
}

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

// Empty when the bytes are the same, else where they first differ.
std::string difference(const std::string& now, const std::string& expected) {
    if (now == expected) return {};
    if (now.size() != expected.size()) {
        return std::to_string(now.size()) + " bytes, not " + std::to_string(expected.size());
    }
    const auto at = std::mismatch(now.begin(), now.end(), expected.begin()).first - now.begin();
    return "byte " + std::to_string(at) + " differs";
}

const ChoiceEntry kPizza{"Pizza", "hot", 0};

std::vector<ChangeCase> changes() {
    return {
        {"FirstVote", [](VoteStore& store) { return vote(store, 0, user("Cy", "Ng"), 3); }},
        {"ChangedVote", [](VoteStore& store) { return vote(store, 0, user("Ann", "Lee"), 2); }},
        {"NewChoice", [](VoteStore& store) { return vote(store, 1, user("Ann", "Lee"), 0, &kPizza); }},
        {"NewTopic",
         [](VoteStore& store) {
             const NewTopicOutcome outcome = store.store_new_topic(topic("Fresh?", {{"Yes", 0}, {"No", 0}}));
             return Told{outcome.result, outcome.status.message()};
         }},
        {"Deletion",
         [](VoteStore& store) {
             const DeleteOutcome outcome = store.store_topic_deletion(0, board()[0]);
             return Told{outcome.result, outcome.status.message()};
         }},
        {"Close",
         [](VoteStore& store) {
             const SettingsOutcome outcome = store.store_topic_settings(0, board()[0], [](TopicSettings settings) {
                 settings.closed_at = 1000;
                 settings.closed_by = "Sysop";
                 return settings;
             });
             return Told{outcome.result, outcome.status.message()};
         }},
    };
}

// Each change on a board without VOTES.EXT and on one with it.
std::vector<ChangeCase> changes_on_both_boards() {
    std::vector<ChangeCase> cases = changes();
    for (ChangeCase change : changes()) {
        change.name += "WithSettings";
        change.with_settings = true;
        cases.push_back(std::move(change));
    }
    return cases;
}

std::string describe(const std::vector<InjectedFault>& faults) {
    std::string text;
    for (const InjectedFault& fault : faults) {
        text += call_name(fault.call) + " " + std::to_string(fault.nth) + (fault.torn ? " torn" : "") + "; ";
    }
    return text;
}

class WriteFaultTest : public StoreTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override {
        restore();
        ASSERT_EQ(data_problems(), std::vector<std::string>{});
        FailingFileCalls counting;
        ASSERT_EQ(run(counting).result, ChangeResult::stored);
        for (const FileCall call : kEveryFileCall) calls_made.push_back(counting.made(call));
        votes_after = read(kTopicFileName);
        users_after = read(kUserFileName);
        settings_after = settings_as_seen();
    }

    bool change_whole() const {
        return read(kTopicFileName) == votes_after && read(kUserFileName) == users_after &&
               settings_as_seen() == settings_after;
    }

    // The board as it was, and no journal of runs whose files are gone.
    void restore() {
        write(kTopicFileName, board_votes());
        write(kUserFileName, board_users());
        std::filesystem::remove(file(kJournalFileName));
        if (GetParam().with_settings) {
            write(kSettingsFileName, board_settings_file());
        } else {
            std::filesystem::remove(file(kSettingsFileName));
        }
    }

    // What check finds in VOTES.DAT and USER_IDX.DAT: the stale record the board's
    // VOTES.EXT holds on purpose is named too, and is no part of any change.
    std::vector<std::string> data_problems() {
        std::vector<std::string> problems = check_data_files(dir.path(), hooks);
        std::erase_if(problems, [](const std::string& line) { return line.starts_with("VOTES.EXT: slot 2:"); });
        return problems;
    }

    // A VOTES.EXT made for a change that then failed holds no settings, as no file does,
    // and so does an empty one.
    std::string settings_as_seen() const {
        if (!exists(kSettingsFileName)) return {};
        const std::string settings = read(kSettingsFileName);
        return (settings == empty_settings_file() || settings.empty()) && !GetParam().with_settings ? std::string()
                                                                                                    : settings;
    }
    std::string settings_before() const { return GetParam().with_settings ? board_settings_file() : std::string(); }

    Told run(FailingFileCalls& calls) {
        VoteStore faulty(dir.path(), hooks, calls);
        return GetParam().change(faulty);
    }

    // What a new topic that was not stored may leave: a free slot, whatever its other
    // bytes hold, as a free record's bytes mean nothing.
    std::string votes_as_seen() const {
        std::string votes = read(kTopicFileName);
        if (GetParam().kind == "NewTopic" && votes.size() == board_votes().size()) {
            const std::string before = board_votes();
            const std::size_t at = kNewTopicSlot * kTopicRecordSize + 2;
            votes.replace(at, kTopicRecordSize - 2, before, at, kTopicRecordSize - 2);
        }
        return votes;
    }

    void expect_nothing_stored(const std::string& context) const {
        EXPECT_EQ(difference(votes_as_seen(), board_votes()), "") << "VOTES.DAT, " << context;
        EXPECT_EQ(difference(read(kUserFileName), board_users()), "") << "USER_IDX.DAT, " << context;
        EXPECT_EQ(difference(settings_as_seen(), settings_before()), "") << "VOTES.EXT, " << context;
    }

    // Part of the change may be in the files; what is left must be no torn topic, and
    // check must name the topic whose counts or votes it spoilt.
    void expect_check_names_what_is_left(const std::string& context) {
        const std::vector<TopicRecord> topics = topic_records(read(kTopicFileName));
        if (GetParam().kind == "NewTopic") {
            const bool free = topics[kNewTopicSlot].in_use == 0;
            EXPECT_TRUE(free || topics[kNewTopicSlot] == topic("Fresh?", {{"Yes", 0}, {"No", 0}})) << context;
            return;
        }
        const std::vector<std::string> problems = data_problems();
        const std::string votes = read(kTopicFileName);
        const std::string users = read(kUserFileName);
        if ((votes == votes_after && users == users_after) || (votes == board_votes() && users == board_users())) {
            return;
        }
        ASSERT_FALSE(problems.empty()) << context;
        const std::string slot = GetParam().kind == "NewChoice" ? "slot 1" : "slot 0";
        for (const std::string& problem : problems) {
            EXPECT_NE(problem.find(slot), std::string::npos) << context << problem;
        }
    }

    // One run with the faults; true when all of them struck.
    bool run_with(const std::vector<InjectedFault>& faults) {
        restore();
        FailingFileCalls calls(faults);
        const Told told = run(calls);
        const std::string context = describe(faults) + told.problem;
        if (calls.struck() == 0) {
            EXPECT_EQ(told.result, ChangeResult::stored) << context;
            return false;
        }
        switch (told.result) {
        case ChangeResult::stored:
            // A call whose failure loses nothing (marking the journal's record done, which
            // only makes the next holder write it again): the change must be whole.
            EXPECT_TRUE(change_whole()) << context;
            break;
        case ChangeResult::file_problem:
            EXPECT_TRUE(told.problem.starts_with("VOTES.DAT could not be") ||
                        told.problem.starts_with("USER_IDX.DAT could not be") ||
                        told.problem.starts_with("VOTES.EXT could not be") ||
                        told.problem.starts_with("VOTES.JNL could not be"))
                << context;
            expect_nothing_stored(context);
            break;
        case ChangeResult::undo_failed:
            ++undo_failures;
            EXPECT_GE(calls.struck(), 2) << context << ": one fault, yet taking back failed";
            expect_check_names_what_is_left(context);
            break;
        default: ADD_FAILURE() << context << ": result " << static_cast<int>(told.result);
        }
        return calls.struck() == static_cast<int>(faults.size());
    }

    std::vector<int> calls_made;  // by FileCall, in the run without faults
    std::string votes_after;
    std::string users_after;
    std::string settings_after;
    int undo_failures = 0;
};

TEST_P(WriteFaultTest, AnyOneFailedCallStoresNothing) {
    for (std::size_t kind = 0; kind < kEveryFileCall.size(); ++kind) {
        for (int nth = 1; nth <= calls_made[kind]; ++nth) {
            for (const int error : {ENOSPC, EIO}) {
                for (const bool torn : {false, true}) {
                    if (torn && kEveryFileCall[kind] != FileCall::pwrite) continue;
                    run_with({{kEveryFileCall[kind], nth, error, torn}});
                }
            }
        }
    }
    EXPECT_EQ(undo_failures, 0);
}

// A second fault among the calls that take the change back.
TEST_P(WriteFaultTest, AFailedTakingBackIsToldAndLeftForCheck) {
    for (std::size_t kind = 0; kind < kEveryFileCall.size(); ++kind) {
        for (int nth = 1; nth <= calls_made[kind]; ++nth) {
            for (const FileCall second : {FileCall::pwrite, FileCall::fdatasync}) {
                const int first_call = kEveryFileCall[kind] == second ? nth + 1 : 1;
                for (int later = first_call; later < first_call + 8; ++later) {
                    run_with({{kEveryFileCall[kind], nth, EIO, false}, {second, later, EIO, false}});
                }
            }
        }
    }
    if (GetParam().kind != "NewTopic" && GetParam().kind != "Close") {
        EXPECT_GT(undo_failures, 0) << "taking back never failed";
    }
}

// The file calls, save that the process dies at the nth of them (counting every kind):
// before it is made, or, torn, when a pwrite has written half its bytes.
class DyingFileCalls final : public FileCalls {
public:
    DyingFileCalls(int nth, bool torn) : nth_(nth), torn_(torn) {}
    int open(const char* path, int flags, mode_t mode) override {
        die_if_due();
        return ::open(path, flags, mode);
    }
    ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) override {
        if (torn_ && made_ + 1 == nth_ && count > 1 && ::pwrite(fd, bytes, count / 2, offset) >= 0) {
            ::raise(SIGKILL);
        }
        die_if_due();
        return ::pwrite(fd, bytes, count, offset);
    }
    int fdatasync(int fd) override {
        die_if_due();
        return ::fdatasync(fd);
    }
    int fsync(int fd) override {
        die_if_due();
        return ::fsync(fd);
    }
    int ftruncate(int fd, off_t length) override {
        die_if_due();
        return ::ftruncate(fd, length);
    }

private:
    void die_if_due() {
        if (++made_ == nth_) ::raise(SIGKILL);
    }
    int nth_;
    bool torn_;
    int made_ = 0;
};

// A node killed at every file call of the change in turn: the next node finds it whole or
// absent, check finds nothing, and a change the node was told was stored is there.
TEST_P(WriteFaultTest, AKillAtAnyFileCallLeavesTheChangeWholeOrAbsent) {
    int calls = 0;
    for (const int made : calls_made) calls += made;
    int whole = 0;
    for (int nth = 1; nth <= calls + 1; ++nth) {
        for (const bool torn : {false, true}) {
            restore();
            ForkedChildren children;
            children.start([&](const ReportPipe& report) {
                DyingFileCalls dying(nth, torn);
                VoteStore store_that_dies(dir.path(), hooks, dying);
                if (GetParam().change(store_that_dies).result == ChangeResult::stored) report.line("stored");
                return 0;
            });
            ASSERT_TRUE(children.wait_all(std::chrono::seconds(10)));
            const std::string context = "killed at call " + std::to_string(nth) + (torn ? ", torn" : "");
            EXPECT_TRUE(nth > calls ? children.exited_with(0, 0) : children.killed_by(0, SIGKILL)) << context;

            EXPECT_TRUE(VoteStore(dir.path(), hooks).finish_unfinished_change().ok()) << context;
            const bool after = change_whole();
            EXPECT_EQ(data_problems(), std::vector<std::string>{}) << context;
            if (after) {
                ++whole;
            } else {
                expect_nothing_stored(context);
            }
            if (children.report(0) == "stored\n") {
                EXPECT_TRUE(after) << context << ": told stored, yet not there";
            }
        }
    }
    EXPECT_GT(whole, 2) << "no kill left the change to be finished from the journal";
}

INSTANTIATE_TEST_SUITE_P(Changes, WriteFaultTest, ::testing::ValuesIn(changes_on_both_boards()), CaseName{});

// A sparse VOTES.DAT gets its blocks only when a topic is written, so a full disk can
// take the first part of a new topic and refuse the rest.
TEST_F(StoreTest, ANewTopicOnAFullDiskIsNeverTorn) {
    write(kTopicFileName, "");
    std::filesystem::resize_file(file(kTopicFileName), kMaxTopics * kTopicRecordSize);
    // The journal's creation and its record are the first two writes; the topic's is next.
    FailingFileCalls full({{FileCall::pwrite, 3, ENOSPC, true}});
    VoteStore store_on_full_disk(dir.path(), hooks, full);
    std::vector<std::pair<std::string, int>> choices;
    for (int k = 1; k <= 20; ++k) choices.emplace_back("Choice " + std::to_string(k), 0);
    const NewTopicOutcome outcome = store_on_full_disk.store_new_topic(topic("Twenty choices?", choices));
    EXPECT_EQ(outcome.result, ChangeResult::file_problem);
    EXPECT_EQ(outcome.status.message(), "VOTES.DAT could not be written: No space left on device");
    EXPECT_EQ(store.build_active_idx(), std::vector<ActiveIdxEntry>{});
    EXPECT_EQ(store.read_topic(0)->in_use, 0);
}

// A real full disk: a small tmpfs (only root may mount one; others skip). The topic in
// slot 0 gave page 0 its memory, so slot 1, which begins in page 0, has its first bytes
// taken and the rest refused.
class FullTmpfs {
public:
    explicit FullTmpfs(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Writes a file of zeros until the disk takes no more.
    void fill() const {
        const UniqueFd fd(::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        const std::string page(4096, '\0');
        while (::write(fd.get(), page.data(), page.size()) > 0) {}
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

TEST_F(StoreTest, ANewTopicOnAFullTmpfsIsNeverTorn) {
    const FullTmpfs disk(file("full"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    const std::filesystem::path votes = file("full") / "VOTES.DAT";
    { const UniqueFd created(::open(votes.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }
    std::filesystem::resize_file(votes, kMaxTopics * kTopicRecordSize);
    VoteStore on_disk(file("full"), hooks);
    ASSERT_EQ(on_disk.store_new_topic(topic("First?", {{"Yes", 0}})).slot, 0);
    disk.fill();

    std::vector<std::pair<std::string, int>> choices;
    for (int k = 1; k <= 20; ++k) choices.emplace_back("Choice " + std::to_string(k), 0);
    const NewTopicOutcome outcome = on_disk.store_new_topic(topic("Twenty choices?", choices));
    EXPECT_EQ(outcome.result, ChangeResult::file_problem);
    EXPECT_EQ(outcome.status.message(), "VOTES.DAT could not be written: No space left on device");
    ASSERT_EQ(on_disk.build_active_idx().size(), 1u);
    EXPECT_EQ(on_disk.read_topic(1)->in_use, 0);
}

}  // namespace
}  // namespace plebix::testing
