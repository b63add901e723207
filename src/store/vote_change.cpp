#include "store/vote_store.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "store/caller_search.hpp"
#include "store/file_status.hpp"
#include "store/record_block.hpp"
#include "store/undoable_writes.hpp"

namespace plebix {
namespace {

constexpr std::int16_t kMostVotes = std::numeric_limits<std::int16_t>::max();

VoteOutcome ending(ChangeResult result, FileStatus status = {}) {
    VoteOutcome outcome;
    outcome.result = result;
    outcome.status = std::move(status);
    return outcome;
}

// A count never wraps to a negative number nor drops below 0, whatever the file held.
void add_one(std::span<std::uint8_t> image, std::size_t offset) {
    const std::int16_t value = image_int16(image, offset);
    patch_int16(image, offset, value < kMostVotes ? static_cast<std::int16_t>(value + 1) : value);
}

void take_one(std::span<std::uint8_t> image, std::size_t offset) {
    const std::int16_t value = image_int16(image, offset);
    patch_int16(image, offset, value > 0 ? static_cast<std::int16_t>(value - 1) : std::int16_t{0});
}

// Choice k of the image becomes a fresh defined choice holding the entry's lines and no
// votes; its bytes are those of the entry encoded over zeros, as a new topic's would be.
void put_new_choice(TopicImage& image, int k, const ChoiceEntry& entry) {
    TopicRecord scratch;
    scratch.choices[k] = entry;
    scratch.choices[k].votes = 0;
    const TopicImage fresh = encode_topic(scratch);
    const auto start = static_cast<std::ptrdiff_t>(choice_position(k));
    std::copy(fresh.begin() + start, fresh.begin() + start + static_cast<std::ptrdiff_t>(kChoiceEntrySize),
              image.begin() + start);
}

}  // namespace

VoteOutcome VoteStore::store_vote(int slot, const TopicRecord& as_shown, const UserRecord& caller, int choice,
                                  const ChoiceEntry* new_choice) {
    HeldTopic held = hold_shown_topic(slot, as_shown);
    if (!held.file) return ending(held.refusal, std::move(held.status));
    SharedFile& topics = *held.file;
    TopicImage& topic_image = held.image;
    const TopicImage topic_before = topic_image;
    const TopicRecord stored = decode_topic(topic_image);
    // The settings as they stand now decide, not those the screen was drawn with: the
    // topic may have closed meanwhile.
    const TopicSettings settings = held.settings.for_topic(slot, stored);
    const TopicPhase phase = topic_phase(settings, now());
    if (phase != TopicPhase::open) return ending(ChangeResult::topic_closed);
    if (!may_vote(settings, rights_)) return ending(ChangeResult::level_too_low);

    const int defined = stored.defined_choices();
    if (new_choice != nullptr) {
        if (stored.allow_add == 0 || defined >= kMaxChoices || !may_add_choice(settings, rights_)) {
            return ending(ChangeResult::choice_refused);
        }
        // Another node may have added a choice since the screen opened: the new one goes
        // after the choices the topic has now.
        choice = defined + 1;
    } else if (choice < 1 || choice > defined) {
        return ending(ChangeResult::choice_refused);
    }

    OpenedShared users_opened = open(kUserFileName, Access::read_write);
    if (!users_opened.file) {
        return ending(ChangeResult::file_problem,
                      users_opened.missing() ? FileStatus(kUserFileName, "opened", ENOENT) : users_opened.status);
    }
    SharedFile& users = *users_opened.file;
    const FoundCaller found = find_caller(users, CallerName(caller.first_name, caller.last_name), kept_caller_);
    if (!found.read.ok()) return ending(ChangeResult::file_problem, found.read);
    if (found.index < 0) {
        return ending(ChangeResult::file_problem,
                      FileStatus(kUserFileName, "updated", "it no longer holds your record"));
    }
    kept_caller_ = found.index;
    const std::int64_t index = found.index;
    UserImage user_image = found.image;
    const UserImage user_before = user_image;

    // The stored vote decides, not the caller's copy: another node may have changed it,
    // or a deletion cleared it. One out of range is no vote at all.
    int old = image_int16(user_image, vote_offset(slot));
    if (old < 1 || old > defined) old = 0;

    if (new_choice != nullptr) {
        put_new_choice(topic_image, choice - 1, *new_choice);
        patch_int16(topic_image, topic_offset::kChoiceCount, static_cast<std::int16_t>(choice));
    }
    const bool changed = old != choice;
    if (changed) {
        if (old == 0) {
            add_one(topic_image, topic_offset::kTotalVotes);
        } else {
            take_one(topic_image, choice_votes_offset(old - 1));
        }
        add_one(topic_image, choice_votes_offset(choice - 1));
        patch_int16(user_image, vote_offset(slot), static_cast<std::int16_t>(choice));

        // Both records as one change: a step that fails takes back both, as the vote did
        // not count.
        UndoableWrites writes;
        writes.write(users, user_position(index), user_image, user_before);
        writes.write(topics, topic_position(slot), topic_image, topic_before);
        FileStatus status;
        const ChangeResult result = apply(writes, *held.journal, held_files(topics, held.settings, &users), status);
        if (result != ChangeResult::stored) return ending(result, std::move(status));
    }

    VoteOutcome outcome = ending(ChangeResult::stored);
    outcome.topic = decode_topic(topic_image);
    outcome.caller = decode_user(user_image);
    outcome.settings = settings;
    outcome.phase = phase;
    // The index the caller goes back to is read in this same hold, so it shows the vote
    // and every change another node made up to it.
    const RecordBlock block = RecordBlock::read(topics, kTopicRecordSize, kMaxTopics);
    if (block.status().ok()) outcome.index = index_of(block, held.settings);
    return outcome;
}

}  // namespace plebix
