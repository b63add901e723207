#pragma once

// A full board for the store's benchmarks: 50 topics of 25 choices in VOTES.DAT and a
// USER_IDX.DAT of as many callers as asked, in a scratch directory of the disk the
// temporary files live on, removed with the object.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/records.hpp"
#include "store/storage_hooks.hpp"

namespace plebix::bench {

using BenchClock = std::chrono::steady_clock;

inline double milliseconds_since(BenchClock::time_point start) {
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline TopicRecord full_topic(int slot) {
    TopicRecord record;
    record.in_use = 1;
    record.topic_text = "Topic " + std::to_string(slot) + std::string(55, 'q');
    record.creator = "Sysop Person";
    record.choice_count = kMaxChoices;
    record.allow_add = 1;
    for (ChoiceEntry& choice : record.choices) {
        choice.line1 = std::string(60, 'a');
        choice.line2 = std::string(60, 'b');
    }
    return record;
}

inline UserRecord caller(int index) {
    UserRecord record;
    record.first_name = "Caller";
    record.last_name = "Number" + std::to_string(index);
    return record;
}

class FullBoard {
public:
    explicit FullBoard(int callers) {
        std::string pattern = (std::filesystem::temp_directory_path() / "plebix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
        std::ofstream topics(path_ / "VOTES.DAT", std::ios::binary);
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            const TopicImage image = encode_topic(full_topic(slot));
            topics.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        std::ofstream users(path_ / "USER_IDX.DAT", std::ios::binary);
        for (int index = 0; index < callers; ++index) {
            const UserImage image = encode_user(caller(index));
            users.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
    }
    ~FullBoard() { std::filesystem::remove_all(path_); }
    FullBoard(const FullBoard&) = delete;
    FullBoard& operator=(const FullBoard&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Median, 99th percentile and maximum of a set of figures.
struct Spread {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> figures) {
    if (figures.empty()) return {};
    std::sort(figures.begin(), figures.end());
    const auto at = [&](double share) {
        return figures[std::min(figures.size() - 1,
                                static_cast<std::size_t>(share * static_cast<double>(figures.size())))];
    };
    return {at(0.5), at(0.99), figures.back()};
}

inline double median(std::vector<double> figures) { return spread(std::move(figures)).median; }

// The store's hooks for a benchmark node: nothing to tell, nothing to check.
class QuietHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view) override {}
    void still_waiting() override {}
};

}  // namespace plebix::bench
