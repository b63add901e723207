/*
 * Turns one typed topic or a whole JSON export into stored topics. Drafts are read first, then
 * each is made into a record and the settings are parsed, and only when all of that has succeeded
 * is the vote store opened and written. The reading helpers report their own failures on err and
 * hand back an empty optional, so add_topics just returns kAdminProblem. Once storing has begun, a
 * failure leaves the topics already stored in place and says how many there are.
 */
#include "admin/add_command.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "admin/readable_text.hpp"
#include "admin/topic_draft.hpp"
#include "admin/topic_life_command.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// An export of 50 topics is some 200 KB; a file this long is none, and is not read on.
constexpr std::size_t kMostJsonBytes = 16 * 1024 * 1024;

// The whole of in, or nothing (said on err) when it holds more than kMostJsonBytes.
std::optional<std::string> read_bounded(std::istream& in, const AdminContext& context, const std::string& name) {
    std::string text;
    std::array<char, 64 * 1024> buffer{};
    // The last chunk usually falls short of the buffer, which makes read fail while gcount still
    // holds its bytes; testing gcount as well keeps that tail. The next read on the failed stream
    // gets 0 bytes and ends the loop.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so text outgrows the limit by one 64 KB buffer at most; exactly
        // 16 MB still passes.
        if (text.size() > kMostJsonBytes) {
            context.err << name << ": more than 16 MB, more than any export; nothing was added\n";
            return std::nullopt;
        }
    }
    // End of input and a read error both end the loop; only badbit tells them apart.
    if (in.bad()) {
        context.err << name << ": cannot be read\n";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> read_json_text(const AdminContext& context, const std::string& name) {
    if (name == "-") return read_bounded(std::cin, context, name);
    // A relative name is taken from the context's directory, while an absolute one replaces it
    // altogether.
    const std::filesystem::path path = context.directory / name;
    std::error_code error;
    // Opening a directory as a stream can succeed and fail only at the first read, so it is named
    // here. The error_code overload does not throw: a path that cannot be examined counts as no
    // directory and is left for the open below to refuse.
    if (std::filesystem::is_directory(path, error)) {
        context.err << name << ": is a directory, not a file\n";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        context.err << name << ": cannot be opened\n";
        return std::nullopt;
    }
    return read_bounded(file, context, name);
}

// The drafts the sysop asked for, or nothing when they cannot be read (said on err).
std::optional<std::vector<TopicDraft>> read_drafts(const AdminContext& context, const TypedTopicArgs& args) {
    if (args.json_file.empty()) return std::vector<TopicDraft>{draft_from_args(args)};
    const std::optional<std::string> text = read_json_text(context, args.json_file);
    if (!text) return std::nullopt;
    auto drafts = drafts_from_json(*text, args.creator);
    if (const std::string* problem = std::get_if<std::string>(&drafts)) {
        context.err << args.json_file << ": " << *problem << "\n";
        return std::nullopt;
    }
    return std::get<std::vector<TopicDraft>>(std::move(drafts));
}

std::string why_not_stored(const NewTopicOutcome& outcome) {
    if (outcome.result == ChangeResult::no_free_slot) {
        return "No free slot: all 50 are in use, or there is no " + std::string(kTopicFileName) +
               " (plebix-admin init creates it)";
    }
    return outcome.status.ok() ? "The topic could not be stored" : outcome.status.message();
}

// The number callers see for the topic in slot.
std::size_t number_of_slot(VoteStore& store, int slot) {
    // The number is the place among the topics in use, counted from 1, so it can differ from the
    // slot: with entries for slots 0, 2 and 5, slot 2 is number 2. A slot not in the list gives 0.
    const std::vector<ActiveIdxEntry> active = store.topics_in_use();
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i].slot == slot) return i + 1;
    }
    return 0;
}

}  // namespace

int add_topics(const AdminContext& context, const TypedTopicArgs& args) {
    const auto drafts = read_drafts(context, args);
    if (!drafts) return kAdminProblem;
    std::vector<TopicRecord> records;
    for (std::size_t i = 0; i < drafts->size(); ++i) {
        auto record = record_from_draft((*drafts)[i]);
        if (const std::string* problem = std::get_if<std::string>(&record)) {
            context.err << "Topic " << i + 1 << " of " << drafts->size() << ", " << *problem << "; nothing was added\n";
            return kAdminProblem;
        }
        records.push_back(std::get<TopicRecord>(std::move(record)));
    }

    // Parsed once, starting from default settings, so every topic of an export gets the same ones.
    const std::optional<TopicSettings> settings =
        apply_setting_args(args.settings, {}, context.clock.now_seconds(), context.err);
    if (!settings) return kAdminProblem;
    VoteStore store(context.directory, context.hooks, system_file_calls(), context.clock);
    // All or nothing: a file of more topics than there are free slots stores none of them,
    // unless --partial asks for those that fit.
    const std::size_t free = static_cast<std::size_t>(store.free_topic_slots());
    // A single topic skips this test and learns from the store below that nothing is free. With 5
    // records and 3 free slots the run is refused; with --partial, topics 1 to 3 are kept and 4 to
    // 5 left out.
    if (records.size() > 1 && records.size() > free) {
        const std::string fits = std::to_string(free) + (free == 1 ? " is" : " are");
        if (!args.partial) {
            context.err << args.json_file << ": " << records.size() << " topics, and " << fits
                        << " free; nothing was added (--partial adds the first " << free << ")\n";
            return kAdminProblem;
        }
        context.err << args.json_file << ": " << records.size() << " topics, and " << fits
                    << " free: adding topics 1 to " << free << ", leaving out " << free + 1 << " to " << records.size()
                    << "\n";
        records.resize(free);
    }
    for (std::size_t added = 0; added < records.size(); ++added) {
        const TopicRecord& record = records[added];
        // The free count was taken earlier and reserves nothing, so storing can still fail here;
        // added is then the number stored before this one.
        const NewTopicOutcome outcome = store.store_new_topic(record, *settings);
        if (outcome.result != ChangeResult::stored) {
            context.err << why_not_stored(outcome) << "; " << added << " of " << records.size() << " topics added\n";
            return kAdminProblem;
        }
        // The number is looked up after storing, because it depends on the topic being in use.
        context.out << "Added topic " << number_of_slot(store, outcome.slot) << " (slot " << outcome.slot
                    << "): " << readable_text(record.topic_text) << "\n";
    }
    return kAdminSuccess;
}

}  // namespace plebix
