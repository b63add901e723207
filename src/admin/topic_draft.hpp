#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "admin/admin_command.hpp"
#include "store/records.hpp"

namespace plebix {

// A new topic as the sysop wrote it, texts in UTF-8.
struct TopicDraft {
    std::string text;
    std::string creator;
    bool allow_add = false;
    struct Choice {
        std::string line1;
        std::string line2;
    };
    std::vector<Choice> choices;
};

// The topic of the add command's words.
TopicDraft draft_from_args(const TypedTopicArgs& args);

// The topics of a JSON export ({"topics": [...]}, as `export --format json` writes it):
// each topic's text, creator (default_creator when absent), allow_add and its choices'
// lines. Numbers, slots, counts and percentages are not read: a new topic has no votes.
// A string naming what is wrong when the input is not such a file (nested deeper than
// any export, too); bytes of the input it quotes are shown escaped.
std::variant<std::vector<TopicDraft>, std::string> drafts_from_json(std::string_view text,
                                                                    const std::string& default_creator);

// The record the door's add dialogue would store for the draft (in use, no votes), or
// a string naming the field that cannot be stored: empty topic text or first choice
// line, a text longer than the dialogue takes, more than 25 choices, or a character
// CP437 lacks. Control characters are dropped, as the dialogue drops them.
std::variant<TopicRecord, std::string> record_from_draft(const TopicDraft& draft);

}  // namespace plebix
