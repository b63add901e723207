#include "admin/topic_draft.hpp"

#include <nlohmann/json.hpp>

#include <optional>

#include "util/control_bytes.hpp"
#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix {
namespace {

// The characters of a UTF-8 text; nothing when it is not UTF-8.
std::optional<std::size_t> utf8_characters(std::string_view text) {
    Utf8Decoder decoder;
    std::size_t characters = 0;
    for (const char c : text) {
        switch (decoder.feed(static_cast<std::uint8_t>(c))) {
        case Utf8Decoder::Result::complete: ++characters; break;
        case Utf8Decoder::Result::invalid: return std::nullopt;
        case Utf8Decoder::Result::pending: break;
        }
    }
    if (decoder.in_sequence()) return std::nullopt;
    return characters;
}

// The parser's own words quote the input; a byte that is no printable ASCII is shown as
// \xNN, so that an error never sends a terminal a control sequence.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown.push_back(c);
        } else {
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 0xf]);
        }
    }
    return shown;
}

// An export nests four deep; anything much deeper is no export, and is refused before it
// costs memory.
constexpr int kMostJsonDepth = 16;
struct TooDeep {};

// One text of the record being made. The first problem found is the one reported.
class RecordTexts {
public:
    // into gets the text as the door stores a typed one: CP437, without control
    // characters, at most `limit` characters. What is wrong is named in this order: not
    // UTF-8, too long, a character CP437 lacks.
    void take(std::string& into, const std::string& utf8, std::size_t limit, const std::string& field) {
        const std::optional<std::size_t> characters = utf8_characters(utf8);
        if (!characters) return note(field + ": not UTF-8");
        const std::optional<std::string> cp437 = cp437_from_utf8(utf8);
        const std::size_t length = cp437 ? without_control_bytes(*cp437).size() : *characters;
        if (length > limit) {
            return note(field + ": " + std::to_string(length) + " characters, at most " + std::to_string(limit) +
                        " fit");
        }
        if (!cp437) return note(field + ": a character CP437 lacks");
        into = without_control_bytes(*cp437);
    }
    void note(const std::string& problem) {
        if (problem_.empty()) problem_ = problem;
    }
    const std::string& problem() const { return problem_; }

private:
    std::string problem_;
};

std::string string_field(const nlohmann::json& object, const char* name, const std::string& fallback) {
    const auto it = object.find(name);
    // An explicit null counts as absent, but an empty string is kept and does not get the
    // fallback. A value of another type throws, which drafts_from_json catches.
    if (it == object.end() || it->is_null()) return fallback;
    return it->get<std::string>();
}

}  // namespace

TopicDraft draft_from_args(const TypedTopicArgs& args) {
    TopicDraft draft{args.text, args.creator, args.allow_add, {}};
    for (const std::string& choice : args.choices) {
        // Only the first newline splits: "a\nb\nc" gives line1 "a" and line2 "b\nc", whose own
        // newline goes when the record is made.
        const std::size_t newline = choice.find('\n');
        draft.choices.push_back(newline == std::string::npos
                                    ? TopicDraft::Choice{choice, ""}
                                    : TopicDraft::Choice{choice.substr(0, newline), choice.substr(newline + 1)});
    }
    return draft;
}

std::variant<std::vector<TopicDraft>, std::string> drafts_from_json(std::string_view text,
                                                                    const std::string& default_creator) {
    std::vector<TopicDraft> drafts;
    const auto depth_limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMostJsonDepth) throw TooDeep{};
        return true;
    };
    try {
        const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), depth_limit);
        for (const nlohmann::json& topic : document.at("topics")) {
            TopicDraft draft{topic.at("text").get<std::string>(),
                             string_field(topic, "creator", default_creator),
                             topic.value("allow_add", false),
                             {}};
            for (const nlohmann::json& choice : topic.value("choices", nlohmann::json::array())) {
                draft.choices.push_back({choice.at("line1").get<std::string>(), string_field(choice, "line2", "")});
            }
            drafts.push_back(std::move(draft));
        }
    } catch (const nlohmann::json::exception& error) {
        return "not a topic export: " + printable(error.what());
    } catch (const TooDeep&) {
        return "not a topic export: nested more than " + std::to_string(kMostJsonDepth) + " deep";
    }
    return drafts;
}

std::variant<TopicRecord, std::string> record_from_draft(const TopicDraft& draft) {
    // Tested ahead of the loop that indexes record.choices, so that i stays below kMaxChoices.
    if (draft.choices.size() > static_cast<std::size_t>(kMaxChoices)) {
        return "the topic: " + std::to_string(draft.choices.size()) + " choices, at most " +
               std::to_string(kMaxChoices) + " fit";
    }
    TopicRecord record;
    RecordTexts texts;
    texts.take(record.topic_text, draft.text, kTopicTextLength, "the topic");
    // Tested after the cleaning, so a text of nothing but control characters is refused too.
    if (record.topic_text.empty()) texts.note("the topic: its text is empty");
    texts.take(record.creator, draft.creator, kCreatorLength, "the creator");
    for (std::size_t i = 0; i < draft.choices.size(); ++i) {
        const std::string field = "choice " + std::to_string(i + 1);
        ChoiceEntry& entry = record.choices[i];
        texts.take(entry.line1, draft.choices[i].line1, kChoiceLineLength, field);
        // The dialogue ends the choices at an empty first line, so a topic never has one.
        if (entry.line1.empty()) texts.note(field + ": the first line is empty");
        texts.take(entry.line2, draft.choices[i].line2, kChoiceLineLength, field + ", its second line");
    }
    // A problem does not stop the steps above, so the record may be half filled here; it is
    // dropped and only the reason returned.
    if (!texts.problem().empty()) return texts.problem();
    record.in_use = 1;
    record.allow_add = draft.allow_add ? 1 : 0;
    record.choice_count = static_cast<std::int16_t>(draft.choices.size());
    return record;
}

}  // namespace plebix
