#pragma once

#include "admin/admin_context.hpp"
#include "admin/data_snapshot.hpp"
#include "store/vote_store.hpp"

namespace plebix {

// The list command: the topics in use as callers see them numbered, with slot, votes
// (the sum of the choices' counts, as the door's topic list shows it) and text.
int run_list_command(const AdminContext& context);

// The listing itself, the header line included.
void write_topic_list(const DataSnapshot& snapshot, std::ostream& out);

// The line that says there is no topic `number` among the `in_use` topics.
std::string no_such_topic(int number, std::size_t in_use);

// The slot of topic `number` as list numbers it among the topics in use in store;
// nothing, said on err, when there is no such topic.
std::optional<int> slot_of_topic_number(const AdminContext& context, VoteStore& store, int number);

// VOTES.DAT alone, read under its lock; a missing file is a problem here, since the
// sysop asked about its topics. Reports on err and gives nothing when it fails.
std::optional<DataSnapshot> read_topics_for(const AdminContext& context);

}  // namespace plebix
