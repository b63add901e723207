#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "admin/results_options.hpp"

namespace plebix {

// A topic's settings as the sysop typed them (times and rules as words); one not given
// stays as the topic has it.
struct TopicSettingArgs {
    std::optional<std::string> opens{};
    std::optional<std::string> closes{};
    std::optional<std::string> results{};  // always, after-vote, after-close or sysop
    std::optional<int> vote_level{};
    std::optional<int> add_level{};
    bool operator==(const TopicSettingArgs&) const = default;
};

// The board's settings as typed; one not given stays.
struct BoardSettingArgs {
    std::optional<std::string> results{};  // classic or full
    std::optional<int> add_topic_level{};
    bool operator==(const BoardSettingArgs&) const = default;
};

// A new topic as the sysop gave it on the command line, texts in UTF-8. Each choice is
// its first line, or both lines with a newline between them.
struct TypedTopicArgs {
    std::string text{};
    std::vector<std::string> choices{};
    bool allow_add = false;
    std::string creator{};
    std::string json_file{};  // instead of the above: the topics of an export, "-" for stdin
    bool partial = false;     // a file of more topics than free slots: add those that fit
    TopicSettingArgs settings{};
    bool operator==(const TypedTopicArgs&) const = default;
};

// One command of plebix-admin, as the sysop typed it.
struct AdminCommand {
    enum class Kind {
        init,
        screens,
        list,
        show,
        add,
        export_json,
        export_csv,
        check,
        repair,
        remove,
        bulletin,
        html,
        topic,
        close,
        reopen,
        board,
        archive,
    };
    Kind kind = Kind::check;
    int topic_number = 0;         // show, remove and the topic's life: the topic's number in list
    TopicSettingArgs settings{};  // topic
    std::string closed_by{};      // close
    BoardSettingArgs board{};     // board
    bool with_screens = false;    // init: the default screen files too
    TypedTopicArgs topic{};       // add
    BulletinOptions bulletin{};
    HtmlOptions html{};
    std::string output_path{};  // bulletin, html and archive: empty for the default
    bool operator==(const AdminCommand&) const = default;
};

// Exit codes of plebix-admin.
inline constexpr int kAdminSuccess = 0;
inline constexpr int kAdminProblem = 1;  // a problem found, or an action refused or failed
inline constexpr int kAdminUsage = 2;    // the command line itself is wrong

struct ParsedAdminArgs {
    std::optional<AdminCommand> command;
    // Without a command: kAdminSuccess when help or the version was asked for and written
    // to out, kAdminUsage when the line was wrong and the reason went to err.
    int exit_code = kAdminSuccess;
    // -C DIR: where the command works, as given; empty for the current directory.
    std::filesystem::path directory{};
};

// args are the words after the program name.
ParsedAdminArgs parse_admin_args(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace plebix
