/*
 * Makes topic records and the bytes of VOTES.DAT in memory; writing them to disk is left to the
 * caller. The sample topics start from topic_with and then set by index what it does not fill in.
 * results_board places them in slots, and topic_file_image turns such a map into a file image.
 */
#include "admin/board_files.hpp"

#include <algorithm>

namespace plebix::testing {

// The list must not be longer than the record's choices array, and the counts and their sum must
// fit in 16 bits. {{"Yes", 7}, {"No", 0}} gives choice_count 2 and total_votes 7; an empty list
// gives a topic in use without choices.
TopicRecord topic_with(const std::string& text, const std::vector<std::pair<std::string, int>>& choices) {
    TopicRecord topic;
    topic.in_use = 1;
    topic.topic_text = text;
    topic.creator = "Sysop";
    topic.allow_add = 1;
    topic.choice_count = static_cast<std::int16_t>(choices.size());
    for (std::size_t c = 0; c < choices.size(); ++c) {
        topic.choices[c].line1 = choices[c].first;
        topic.choices[c].votes = static_cast<std::int16_t>(choices[c].second);
        topic.total_votes = static_cast<std::int16_t>(topic.total_votes + choices[c].second);
    }
    return topic;
}

std::string topic_file_image(const std::map<int, TopicRecord>& topics, int records) {
    // Slots not in the map stay all zero bytes, which makes them free records. Every slot must be
    // below records, or the copy would run past the end.
    std::string bytes(static_cast<std::size_t>(records) * kTopicRecordSize, '\0');
    for (const auto& [slot, topic] : topics) {
        const TopicImage image = encode_topic(topic);
        std::copy(image.begin(), image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(slot * kTopicRecordSize));
    }
    return bytes;
}

namespace {

TopicRecord long_topic() {
    // 65 characters, the most the field holds, and choice lines of up to 64.
    TopicRecord topic = topic_with("Which upgrade should the board buy first with this winter's gift?",
                                   {{"A second phone line, so that two callers can be on at once", 9},
                                    {"A bigger disk for the file areas", 4},
                                    {"Nothing: keep the money for next year", 1}});
    topic.choices[0].line2 = "(the phone company wants a deposit of three months' fees first!)";
    topic.choices[1].line2 = "at least 40 MB";
    return topic;
}

TopicRecord all_choices_topic() {
    std::vector<std::pair<std::string, int>> choices;
    // The votes run 2, 4, 1, 3, 0 and repeat every five choices, so the results have many ties and
    // some choices without votes.
    for (int c = 1; c <= kMaxChoices; ++c) choices.emplace_back("Game number " + std::to_string(c), (c * 7) % 5);
    TopicRecord topic = topic_with("Which door game should come next?", choices);
    topic.choices[24].line1 = "Something else (say which in a message to the sysop)";
    topic.choices[24].line2 = "or none at all";
    return topic;
}

TopicRecord hostile_topic() {
    // The literal is split after \x9A because a hex escape takes every hex digit that follows, and
    // the b and e of "ber" are hex digits.
    TopicRecord topic =
        topic_with("<script>alert('topic')</script> Caf\x82 \x1B[5;31mflash", {{"\"><img src=x onerror=alert(1)>", 2},
                                                                               {"\xDB\xDB \x9A"
                                                                                "ber & <b>bold</b>",
                                                                                1}});
    topic.choices[1].line2 = "</svg></table><a href='javascript:alert(2)'>link</a>";
    return topic;
}

}  // namespace

// Slots 1, 4, 6 and 7 stay free, so a slot differs from a topic's place among those in use: slot 9
// holds the sixth.
std::map<int, TopicRecord> results_board() {
    return {
        {0, long_topic()},
        {2, all_choices_topic()},
        {3, topic_with("Is the new menu colour scheme easier on the eyes?", {{"Yes", 0}, {"No", 0}, {"Not sure", 0}})},
        {5, topic_with("Keep the board open through the holidays?", {{"Yes", 7}, {"No", 0}})},
        {8, topic_with("A topic still waiting for its choices", {})},
        {9, hostile_topic()}};
}

}  // namespace plebix::testing
