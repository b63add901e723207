#include "app/voting.hpp"

#include <optional>
#include <string>

#include "app/dialogue_colors.hpp"
#include "app/prompts.hpp"
#include "app/results.hpp"
#include "app/unstored_change.hpp"
#include "app/voting_screen.hpp"
#include "util/control_bytes.hpp"
#include "util/local_time.hpp"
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

// Whether this caller may add a choice to the topic now.
bool offers_new_choice(const AppContext& context, const ShownTopic& shown) {
    return takes_new_choice(shown.record) && may_add_choice(shown.settings, context.caller_rights());
}

// Stores the vote against the files as they stand now and returns the topic to offer the
// results of: as stored, with the index read in the same hold, or, when nothing could be
// stored, as it was shown.
ShownTopic store(AppContext& context, const ShownTopic& shown, int choice, const ChoiceEntry* new_choice) {
    VoteOutcome outcome = context.store.store_vote(shown.slot, shown.record, context.current_user, choice, new_choice);
    if (outcome.result != ChangeResult::stored) {
        report_unstored_change(context, outcome.result, outcome.status);
        return shown;
    }
    context.current_user = std::move(outcome.caller);
    context.active_idx = std::move(outcome.index);
    return {shown.slot, std::move(outcome.topic), outcome.settings, outcome.phase};
}

// The choice typed at "Your choice : ", stored when it is one. Returns the topic whose
// results to offer; nothing when the screen is to return at once (a first vote whose new
// choice was left empty). A number that is no choice changes nothing.
std::optional<ShownTopic> take_choice(AppContext& context, const ShownTopic& shown, bool first_vote) {
    const int choice = context.input_number();
    const int defined = shown.record.defined_choices();
    if (choice >= 1 && choice <= defined) {
        if (first_vote) send_working(context.out);
        return store(context, shown, choice, nullptr);
    }
    if (choice == defined + 1 && offers_new_choice(context, shown)) {
        const std::optional<ChoiceEntry> entry = ask_new_choice(context, shown.record);
        if (!entry) {
            if (first_vote) return std::nullopt;
            return shown;
        }
        send_working(context.out);
        return store(context, shown, choice, &*entry);
    }
    return shown;
}

void offer_results(AppContext& context, const ShownTopic& topic) {
    if (ask_yes_no(context, "\n\rSee results? ")) show_results_as_allowed(context, topic);
}

// Why the caller may not vote on the topic, in one line; empty when the caller may.
std::string vote_refusal(const AppContext& context, const ShownTopic& shown) {
    if (shown.phase == TopicPhase::closed) {
        return "This topic closed " + local_time_text(closing_time(shown.settings)) + "; it takes no more votes.";
    }
    const CallerRights rights = context.caller_rights();
    if (!may_vote(shown.settings, rights)) {
        return "Voting on this topic needs security level " + std::to_string(shown.settings.vote_level) +
               "; yours is " + std::to_string(rights.security_level) + ".";
    }
    return {};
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
    const std::optional<ShownTopic> shown = context.store.read_shown_topic(slot);
    if (!shown || shown->phase == TopicPhase::not_yet_open) {
        report_unstored_change_and_wait(context, ChangeResult::topic_gone, {});
        return;
    }
    const std::string refusal = vote_refusal(context, *shown);
    show_voting_screen(context, shown->record, present_choice, refusal.empty() && offers_new_choice(context, *shown));
    if (!refusal.empty()) {
        out.set_color(PcColor::white, PcBackground::black);
        out.send_string("\n\r" + refusal + "\n\r");
        offer_results(context, *shown);
        return;
    }

    std::optional<ShownTopic> results;
    if (present_choice == 0) {
        send_prompt(out, "\n\rYour choice : ");
        results = take_choice(context, *shown, true);
    } else {
        send_label(out, "\n\rChange your vote? ");
        if (context.yes_no() != 'Y') return;
        send_value(out, "Yes\n\r");
        send_prompt(out, "Your choice : ");
        results = take_choice(context, *shown, false);
    }
    if (results) offer_results(context, *results);
}

void vote_all_unvoted(AppContext& context) {
    // The index is read again before each topic, so the walk meets topics that come, go,
    // open or close while it runs; each slot is offered once, in slot order, and only
    // where the caller may vote now.
    const CallerRights rights = context.caller_rights();
    for (int last_slot = -1;;) {
        context.refresh_index();
        int number = 0;
        for (int i = 0; i < static_cast<int>(context.active_idx.size()); ++i) {
            const ActiveIdxEntry& entry = context.active_idx[static_cast<std::size_t>(i)];
            if (entry.slot > last_slot && context.current_user.vote[entry.slot] == 0 &&
                entry.phase == TopicPhase::open && may_vote(entry.settings, rights)) {
                number = i + 1;
                break;
            }
        }
        if (number == 0) break;
        last_slot = context.active_idx[static_cast<std::size_t>(number - 1)].slot;
        vote_on_topic(context, number);
    }
    no_more_questions(context);
}

}  // namespace plebix
