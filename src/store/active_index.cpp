#include "store/record_block.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// Only the fields an entry needs are taken from the image: decoding all 51 texts of every
// record would cost most of the rebuild, which runs whenever a screen shows the topics.
ActiveIdxEntry entry_for(int slot, std::span<const std::uint8_t, kTopicRecordSize> image) {
    TopicRecord counts;
    counts.choice_count = image_int16(image, topic_offset::kChoiceCount);
    for (int k = 0; k < kMaxChoices; ++k) counts.choices[k].votes = image_int16(image, choice_votes_offset(k));
    return {static_cast<std::int16_t>(slot), sum_choice_votes(counts), decode_topic_text(image)};
}

}  // namespace

std::vector<ActiveIdxEntry> VoteStore::index_of(const RecordBlock& block, const SettingsFile& settings,
                                                bool with_unopened) const {
    std::vector<ActiveIdxEntry> index;
    index.reserve(static_cast<std::size_t>(block.count()));
    const std::int64_t moment = now();
    for (int slot = 0; slot < block.count(); ++slot) {
        const auto image = fixed<kTopicRecordSize>(block.record(slot));
        if (image_int16(image, topic_offset::kInUse) == 0) continue;
        ActiveIdxEntry entry = entry_for(slot, image);
        // The guard needs the whole topic only where the slot has settings at all.
        if (settings.state == SettingsFile::State::sound && settings.slots[static_cast<std::size_t>(slot)].guard != 0) {
            entry.settings = settings.for_topic(slot, decode_topic(image));
            entry.phase = topic_phase(entry.settings, moment);
            if (entry.phase == TopicPhase::not_yet_open && !with_unopened) continue;
        }
        index.push_back(std::move(entry));
    }
    return index;
}

std::vector<ActiveIdxEntry> VoteStore::build_active_idx() {
    const std::optional<HeldBlock> topics = read_topics_and_settings();
    if (!topics) return {};
    return index_of(topics->block, topics->settings);
}

std::vector<ActiveIdxEntry> VoteStore::topics_in_use() {
    const std::optional<HeldBlock> topics = read_topics_and_settings();
    if (!topics) return {};
    return index_of(topics->block, topics->settings, true);
}

}  // namespace plebix
