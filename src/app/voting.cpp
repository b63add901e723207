#include "app/voting.hpp"

#include <optional>
#include <string>

#include "app/prompts.hpp"
#include "app/results.hpp"
#include "app/unstored_change.hpp"
#include "app/voting_screen.hpp"
#include "util/control_bytes.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

void send_working(Output& out) {
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string("\n\rWorking...");
}

// The caller's own choice, numbered to follow the topic's last one, on a line of its own.
std::optional<ChoiceEntry> ask_new_choice(AppContext& context, const TopicRecord& topic) {
    return ask_choice_lines(context, topic.defined_choices() + 1, "\n\r");
}

// Stores the vote against the files as they stand now and returns the topic to offer the
// results of: as stored, or, when nothing could be stored, as it was shown.
TopicRecord store(AppContext& context, int slot, const TopicRecord& shown, int choice,
                  const ChoiceEntry* new_choice) {
    VoteOutcome outcome = context.store.store_vote(slot, shown, context.current_user, choice, new_choice);
    if (outcome.result != ChangeResult::stored) {
        report_unstored_change(context, outcome.result, outcome.status);
        return shown;
    }
    context.current_user = std::move(outcome.caller);
    context.active_idx = context.store.build_active_idx();
    return std::move(outcome.topic);
}

// The choice typed at "Your choice : ", stored when it is one. Returns the topic whose
// results to offer; nothing when the screen is to return at once (a first vote whose new
// choice was left empty). A number that is no choice changes nothing.
std::optional<TopicRecord> take_choice(AppContext& context, int slot, const TopicRecord& shown,
                                       bool first_vote) {
    const int choice = context.input_number();
    if (choice >= 1 && choice <= shown.defined_choices()) {
        if (first_vote) send_working(context.out);
        return store(context, slot, shown, choice, nullptr);
    }
    if (choice == shown.defined_choices() + 1 && takes_new_choice(shown)) {
        const std::optional<ChoiceEntry> entry = ask_new_choice(context, shown);
        if (!entry) {
            if (first_vote) return std::nullopt;
            return shown;
        }
        send_working(context.out);
        return store(context, slot, shown, choice, &*entry);
    }
    return shown;
}

void offer_results(AppContext& context, const TopicRecord& topic) {
    if (ask_yes_no(context, "\n\rSee results? ")) show_results(context, topic);
}

}  // namespace

void vote_on_topic(AppContext& context, int topic_number) {
    if (topic_number < 1 || topic_number > static_cast<int>(context.active_idx.size())) return;
    Output& out = context.out;
    const int slot = context.active_idx[topic_number - 1].slot;
    const int present_choice = context.current_user.vote[slot];

    send_working(out);
    // The index may be older than the file: another node can have deleted the topic since.
    // The menu or the next topic of a walk clears the screen at once, so the line waits
    // for a key.
    const std::optional<TopicRecord> shown = context.store.read_topic(slot);
    if (!shown || shown->in_use == 0) {
        report_unstored_change_and_wait(context, ChangeResult::topic_gone, {});
        return;
    }
    show_voting_screen(context, *shown, present_choice);

    std::optional<TopicRecord> results;
    if (present_choice == 0) {
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string("\n\rYour choice : ");
        out.set_color(PcColor::white, PcBackground::black);
        results = take_choice(context, slot, *shown, true);
    } else {
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string("\n\rChange your vote? ");
        if (context.yes_no() != 'Y') return;
        out.set_color(PcColor::white, PcBackground::black);
        out.send_string("Yes\n\r");
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string("Your choice : ");
        out.set_color(PcColor::white, PcBackground::black);
        results = take_choice(context, slot, *shown, false);
    }
    if (results) offer_results(context, *results);
}

void vote_all_unvoted(AppContext& context) {
    // A stored vote rebuilds the index, so its size is taken anew at every step.
    for (int number = 1; number <= static_cast<int>(context.active_idx.size()); ++number) {
        if (context.current_user.vote[context.active_idx[number - 1].slot] == 0)
            vote_on_topic(context, number);
    }
    no_more_questions(context);
}

}  // namespace plebix
