#pragma once

#include "app/app_context.hpp"

namespace plebix {

// The voting screen of topic number (1-based position in the topic index; the caller
// has checked the range): the choices with the caller's present one in red, a first vote
// or a change of vote, a new choice where the topic allows one, the vote stored, the
// index rebuilt, and the results offered.
void vote_on_topic(AppContext& context, int topic_number);

// The voting screen of every topic the caller has not voted on, in index order.
void vote_all_unvoted(AppContext& context);

}  // namespace plebix
