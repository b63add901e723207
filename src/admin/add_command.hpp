#pragma once

#include "admin/admin_command.hpp"
#include "admin/admin_context.hpp"

namespace plebix {

// The add command: the topic given on the command line, or every topic of an export
// (JSON), each stored as the door's add dialogue stores one (in the lowest free slot, no
// votes, texts without control bytes and no longer than the dialogue takes them). Every
// topic is checked before the first is stored; a slot running out midway says which
// were added.
int add_topics(const AdminContext& context, const TypedTopicArgs& args);

}  // namespace plebix
