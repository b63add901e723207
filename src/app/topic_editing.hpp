#pragma once

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// The values of a new, empty topic.
TopicRecord blank_topic_record();

// The A command: a new topic with its choices, stored in the lowest free slot.
void add_topic(AppContext& context);

// The D command (local mode only): a topic taken out of use and every caller's vote for
// it cleared.
void delete_topic(AppContext& context);

}  // namespace plebix
