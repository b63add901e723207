/*
 * Carries out the sysop's commands on one topic's settings or on the board's. The topic commands
 * differ only in the callback they hand to change_settings, which finds the slot, reads the topic,
 * passes the callback to the store and prints the outcome. A callback that returns nothing has
 * already said why on err, and the command then ends as a problem. Each topic command reads the
 * clock once, so its own comparisons and stamps share one now.
 */
#include "admin/topic_life_command.hpp"

#include <functional>

#include "admin/list_command.hpp"
#include "admin/readable_text.hpp"
#include "admin/settings_summary.hpp"
#include "admin/time_argument.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// The words accepted are exactly those results_rule_word gives for the four rules; the match is
// case-sensitive, and another word gives nothing.
std::optional<ResultsRule> rule_of(const std::string& word) {
    for (const ResultsRule rule :
         {ResultsRule::always, ResultsRule::after_vote, ResultsRule::after_close, ResultsRule::sysop_only}) {
        if (word == results_rule_word(rule)) return rule;
    }
    return std::nullopt;
}

// An option not given keeps the stored time, even 0, so an empty result means only that the text
// could not be read.
std::optional<std::int64_t> time_of(const std::optional<std::string>& text, std::int64_t kept, const char* option,
                                    std::int64_t now, std::ostream& err) {
    if (!text) return kept;
    const std::optional<std::int64_t> when = parse_time_argument(*text, now);
    if (!when) err << "plebix-admin: " << option << " " << *text << ": not a time; give " << kTimeForms << "\n";
    return when;
}

// Changes the settings of topic number (as list numbers it) with change, under the
// locks, and says what they now are. change may refuse by saying so on err and leaving
// refused set, in which case nothing is written.
int change_settings(const AdminContext& context, int number, const char* done,
                    const std::function<std::optional<TopicSettings>(const TopicSettings&)>& change) {
    VoteStore store(context.directory, context.hooks, system_file_calls(), context.clock);
    const std::optional<int> found = slot_of_topic_number(context, store, number);
    if (!found) return kAdminProblem;
    const int slot = *found;
    // A slot that reads as empty here ends like a topic the store finds gone: the outcome is
    // topic_gone and change is never called.
    const std::optional<TopicRecord> shown = store.read_topic(slot);
    bool refused = false;
    const SettingsOutcome outcome = shown ? store.store_topic_settings(slot, *shown,
                                                                       [&](TopicSettings settings) {
                                                                           std::optional<TopicSettings> changed =
                                                                               change(settings);
                                                                           refused = !changed;
                                                                           // The store's callback has to return settings in
                                                                           // either case, so a refusal hands back the ones
                                                                           // received and leaves the lambda through refused.
                                                                           return changed ? *changed : settings;
                                                                       })
                                          : SettingsOutcome{ChangeResult::topic_gone, {}, {}};
    // Tested before the outcome, or a refusal could be followed by a success line or a second
    // error.
    if (refused) return kAdminProblem;
    switch (outcome.result) {
    case ChangeResult::stored: {
        const std::string summary = settings_summary(outcome.settings);
        // A stored result can only come from the store call, which is made only when shown holds a
        // topic, so shown can be dereferenced.
        context.out << done << " topic " << number << " (slot " << slot << "): " << readable_text(shown->topic_text)
                    << "\n  " << (summary.empty() ? "nothing set" : summary) << "\n";
        return kAdminSuccess;
    }
    case ChangeResult::topic_gone:
        context.err << "Topic " << number << " changed meanwhile; nothing was stored\n";
        return kAdminProblem;
    default:
        // A status that is ok has no message to give, so the general sentence stands in for it.
        context.err << (outcome.status.ok() ? "The settings could not be stored" : outcome.status.message()) << "\n";
        return kAdminProblem;
    }
}

}  // namespace

std::optional<TopicSettings> apply_setting_args(const TopicSettingArgs& args, TopicSettings settings, std::int64_t now,
                                                std::ostream& err) {
    const std::optional<std::int64_t> opens = time_of(args.opens, settings.opens_at, "--opens", now, err);
    const std::optional<std::int64_t> closes = time_of(args.closes, settings.closes_at, "--closes", now, err);
    // Tested only after both times are read, so two unreadable options give two messages in one
    // run.
    if (!opens || !closes) return std::nullopt;
    // 0 stands for no time, so the order matters only when both are set. The values compared are
    // the merged ones: a new opening of 2000 is refused against a stored closing of 1500, and
    // equal times are refused too.
    if (*opens != 0 && *closes != 0 && *opens >= *closes) {
        err << "plebix-admin: the topic would close (" << time_argument_text(*closes) << ") before it opens ("
            << time_argument_text(*opens) << "); nothing was stored\n";
        return std::nullopt;
    }
    settings.opens_at = *opens;
    settings.closes_at = *closes;
    if (args.results) settings.results_rule = *rule_of(*args.results);
    if (args.vote_level) settings.vote_level = static_cast<std::int16_t>(*args.vote_level);
    if (args.add_level) settings.add_level = static_cast<std::int16_t>(*args.add_level);
    return settings;
}

int run_topic_command(const AdminContext& context, int number, const TopicSettingArgs& args) {
    const std::int64_t now = context.clock.now_seconds();
    // With no option given the callback changes no field, but the command still goes through the
    // store; only the heading differs.
    return change_settings(
        context, number, args == TopicSettingArgs{} ? "Settings of" : "Set",
        [&](const TopicSettings& settings) { return apply_setting_args(args, settings, now, context.err); });
}

int close_topic(const AdminContext& context, int number, const std::string& closed_by) {
    const std::int64_t now = context.clock.now_seconds();
    return change_settings(context, number, "Closed", [&](TopicSettings settings) -> std::optional<TopicSettings> {
        // The phase is judged on the settings the store hands over, not on an earlier read.
        if (topic_phase(settings, now) == TopicPhase::closed) {
            context.err << "Topic " << number << " is closed already\n";
            return std::nullopt;
        }
        // The time and the name are set together here and cleared together by reopen_topic; a
        // planned closes_at is left as it is.
        settings.closed_at = now;
        settings.closed_by = closed_by;
        return settings;
    });
}

int reopen_topic(const AdminContext& context, int number) {
    const std::int64_t now = context.clock.now_seconds();
    return change_settings(context, number, "Reopened", [&](TopicSettings settings) -> std::optional<TopicSettings> {
        if (topic_phase(settings, now) != TopicPhase::closed) {
            context.err << "Topic " << number << " is not closed\n";
            return std::nullopt;
        }
        settings.closed_at = 0;
        settings.closed_by.clear();
        // At now 1000 a closes_at of 900 or 1000 is cleared, while one of 1500 stays and still
        // applies later.
        if (settings.closes_at != 0 && settings.closes_at <= now) settings.closes_at = 0;
        return settings;
    });
}

int run_board_command(const AdminContext& context, const BoardSettingArgs& args) {
    VoteStore store(context.directory, context.hooks, system_file_calls(), context.clock);
    BoardSettings board = store.board_settings();
    // Without options nothing is written and the settings read are only shown. Otherwise the
    // options are laid over them, so a setting not named keeps its value.
    if (args != BoardSettingArgs{}) {
        if (args.results) board.results_style = *args.results == "full" ? ResultsStyle::full : ResultsStyle::classic;
        if (args.add_topic_level) board.add_topic_level = static_cast<std::int16_t>(*args.add_topic_level);
        const SettingsOutcome outcome = store.store_board_settings(board);
        if (outcome.result != ChangeResult::stored) {
            context.err << (outcome.status.ok() ? "The settings could not be stored" : outcome.status.message())
                        << "\n";
            return kAdminProblem;
        }
    }
    // Reached only when the store succeeded or nothing was to change, so board matches what was
    // stored or read.
    context.out << "Results screen: " << (board.results_style == ResultsStyle::full ? "full" : "classic") << "\n"
                << "Lowest security level that may add a topic: " << board.add_topic_level << "\n";
    return kAdminSuccess;
}

}  // namespace plebix
