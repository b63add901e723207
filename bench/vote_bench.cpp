// A stored vote and the start-up search for the caller's record at 1,000, 10,000 and
// 100,000 callers, each beside its floor measured on the same files in the same run:
//
//   vote      VoteStore::store_vote, a changed vote by the file's last caller after its
//             record was found once, as a door run does; floor: the same two records
//             written with a bare pwrite and fdatasync each. Once more with a VOTES.EXT
//             that gives the topic a closing time, which the vote reads in the same hold
//   start-up  VoteStore::find_or_add_caller of the last caller, as every run starts;
//             floor: one pread of the whole file into memory and a scan of its names
//   memory    VmHWM of a door at its menu in local mode on a board of 100,000 callers,
//             beside the same door on a board of one
//
// Each figure is the median of many runs; the ratio is figure / floor. Usage: vote_bench.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "bench_board.hpp"
#include "e2e/voting_board.hpp"
#include "store/settings_file.hpp"
#include "store/vote_store.hpp"

namespace plebix::bench {
namespace {

constexpr int kRounds = 400;
constexpr int kTurn = 25;

int open_or_throw(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    return fd;
}

// Both figures in turns of kTurn rounds, so that the load of a shared machine falls on
// both alike: the vote, and the two writes it cannot do without (the caller's record and
// the topic, each synced). Writing the same blocks round by round in turn would measure
// the disk's write-back instead: a sync then waits for the other's write of the block.
struct VoteFigures {
    double vote_ms;
    double floor_ms;
};

// VOTES.EXT with a closing time far off for the topic the votes go to.
void write_settings_for(const FullBoard& board, const TopicRecord& topic) {
    TopicSettings settings;
    settings.closes_at = std::int64_t{1} << 40;
    settings.guard = settings_guard(topic);
    std::string image = empty_settings_file();
    const SlotSettingsImage record = encode_slot_settings(settings);
    image.replace(slot_settings_position(7), kSlotSettingsSize, std::string(record.begin(), record.end()));
    std::ofstream(board.path() / "VOTES.EXT", std::ios::binary) << image;
}

VoteFigures stored_vote_ms(const FullBoard& board, int callers) {
    QuietHooks hooks;
    VoteStore store(board.path(), hooks);
    const UserRecord voter = caller(callers - 1);
    if (!store.find_or_add_caller(voter.first_name, voter.last_name).status.ok()) {
        throw std::runtime_error("the caller's record could not be read");
    }
    const TopicRecord shown = full_topic(7);
    const int users = open_or_throw(board.path() / "USER_IDX.DAT");
    const int topics = open_or_throw(board.path() / "VOTES.DAT");
    const UserImage user = encode_user(voter);
    const TopicImage topic = encode_topic(shown);
    std::vector<double> votes;
    std::vector<double> floors;
    for (int round = 0; round < kRounds; ++round) {
        const bool floor_turn = round / kTurn % 2 == 0;
        const BenchClock::time_point start = BenchClock::now();
        if (!floor_turn) {
            if (store.store_vote(7, shown, voter, round % kMaxChoices + 1).result != ChangeResult::stored) {
                throw std::runtime_error("the vote was not stored");
            }
            votes.push_back(milliseconds_since(start));
            continue;
        }
        if (::pwrite(users, user.data(), user.size(), static_cast<off_t>((callers - 1) * kUserRecordSize)) < 0 ||
            ::fdatasync(users) != 0 ||
            ::pwrite(topics, topic.data(), topic.size(), static_cast<off_t>(7 * kTopicRecordSize)) < 0 ||
            ::fdatasync(topics) != 0) {
            throw std::runtime_error("a bare write failed");
        }
        floors.push_back(milliseconds_since(start));
    }
    ::close(users);
    ::close(topics);
    return {median(votes), median(floors)};
}

double whole_read_scan_ms(const FullBoard& board, int callers) {
    const std::string last = caller(callers - 1).last_name;
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const BenchClock::time_point start = BenchClock::now();
        const int fd = ::open((board.path() / "USER_IDX.DAT").c_str(), O_RDONLY | O_CLOEXEC);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        std::vector<char> bytes(static_cast<std::size_t>(size));
        if (::pread(fd, bytes.data(), bytes.size(), 0) != size) throw std::runtime_error("a bare read failed");
        std::int64_t found = -1;
        for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
            if (std::strncmp(bytes.data() + at + user_offset::kLastName, last.c_str(), kNameField) == 0) {
                found = static_cast<std::int64_t>(at / kUserRecordSize);
                break;
            }
        }
        ::close(fd);
        if (found != callers - 1) throw std::runtime_error("the scan did not find the caller");
        times.push_back(milliseconds_since(start));
    }
    return median(times);
}

double startup_search_ms(const FullBoard& board, int callers) {
    const UserRecord voter = caller(callers - 1);
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        QuietHooks hooks;
        VoteStore store(board.path(), hooks);
        const BenchClock::time_point start = BenchClock::now();
        const UserLookup lookup = store.find_or_add_caller(voter.first_name, voter.last_name);
        if (lookup.created || !lookup.status.ok()) throw std::runtime_error("the caller was not found");
        times.push_back(milliseconds_since(start));
    }
    return median(times);
}

long long menu_peak_kb(int callers) {
    VotingBoard board;
    if (callers > 0) {
        std::ofstream users(board.path() / "USER_IDX.DAT", std::ios::binary);
        for (int index = 0; index < callers; ++index) {
            const UserImage image = encode_user(caller(index));
            users.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
    }
    PtySession door = board.start_caller(1, "Bench Caller");
    await_prompt(door, kMenuPrompt);
    std::ifstream status("/proc/" + std::to_string(door.pid()) + "/status");
    long long peak = -1;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) peak = std::stoll(line.substr(6));
    }
    door.send("Q\r");
    door.wait_exit(kExitTimeout);
    return peak;
}

void run() {
    for (const int callers : {1'000, 10'000, 100'000}) {
        const FullBoard board(callers);
        const VoteFigures vote = stored_vote_ms(board, callers);
        std::printf("stored vote, %7d callers: %.3f ms; two bare pwrite + fdatasync %.3f ms; ratio %.2f\n", callers,
                    vote.vote_ms, vote.floor_ms, vote.vote_ms / vote.floor_ms);
        write_settings_for(board, full_topic(7));
        const VoteFigures with_settings = stored_vote_ms(board, callers);
        std::filesystem::remove(board.path() / "VOTES.EXT");
        std::printf(
            "stored vote with VOTES.EXT, %7d callers: %.3f ms; two bare pwrite + fdatasync %.3f ms; ratio %.2f\n",
            callers, with_settings.vote_ms, with_settings.floor_ms, with_settings.vote_ms / with_settings.floor_ms);
        const double floor_search = whole_read_scan_ms(board, callers);
        const double search = startup_search_ms(board, callers);
        std::printf("start-up search, %7d callers: %.3f ms; one pread of the file and a scan %.3f ms; ratio %.2f\n",
                    callers, search, floor_search, search / floor_search);
    }
    const long long small = menu_peak_kb(0);
    const long long big = menu_peak_kb(100'000);
    std::printf("door at its menu, VmHWM: %lld kB with 100,000 callers; %lld kB with one; ratio %.2f\n", big, small,
                static_cast<double>(big) / static_cast<double>(small));
}

}  // namespace
}  // namespace plebix::bench

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        plebix::bench::run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vote_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
