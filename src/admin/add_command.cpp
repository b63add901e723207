#include "admin/add_command.hpp"

#include <fstream>
#include <iostream>

#include "admin/readable_text.hpp"
#include "admin/topic_draft.hpp"
#include "admin/topic_life_command.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// The drafts the sysop asked for, or nothing when they cannot be read (said on err).
std::optional<std::vector<TopicDraft>> read_drafts(const AdminContext& context, const TypedTopicArgs& args) {
    if (args.json_file.empty()) return std::vector<TopicDraft>{draft_from_args(args)};
    std::ifstream file;
    if (args.json_file != "-") {
        file.open(context.directory / args.json_file);
        if (!file) {
            context.err << args.json_file << ": cannot be opened\n";
            return std::nullopt;
        }
    }
    auto drafts = drafts_from_json(args.json_file == "-" ? std::cin : file, args.creator);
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
            context.err << "Topic " << i + 1 << " of " << drafts->size() << ", " << *problem
                        << "; nothing was added\n";
            return kAdminProblem;
        }
        records.push_back(std::get<TopicRecord>(std::move(record)));
    }

    const std::optional<TopicSettings> settings =
        apply_setting_args(args.settings, {}, context.clock.now_seconds(), context.err);
    if (!settings) return kAdminProblem;
    VoteStore store(context.directory, context.hooks, system_file_calls(), context.clock);
    for (std::size_t added = 0; added < records.size(); ++added) {
        const TopicRecord& record = records[added];
        const NewTopicOutcome outcome = store.store_new_topic(record, *settings);
        if (outcome.result != ChangeResult::stored) {
            context.err << why_not_stored(outcome) << "; " << added << " of " << records.size() << " topics added\n";
            return kAdminProblem;
        }
        context.out << "Added topic " << number_of_slot(store, outcome.slot) << " (slot " << outcome.slot
                    << "): " << readable_text(record.topic_text) << "\n";
    }
    return kAdminSuccess;
}

}  // namespace plebix
