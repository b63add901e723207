#include "store/vote_store.hpp"

#include <cerrno>

#include "store/caller_search.hpp"
#include "store/file_status.hpp"

namespace plebix {
namespace {

// A name as a record stores it: up to a NUL, at most the field less its NUL.
std::string stored_name(std::string_view name) {
    return std::string(name.substr(0, std::min(name.find('\0'), kNameField - 1)));
}

}  // namespace

UserRecord new_user_record(std::string_view first_name, std::string_view last_name) {
    UserRecord record;
    record.first_name = stored_name(first_name);
    record.last_name = stored_name(last_name);
    return record;
}

UserLookup VoteStore::find_or_add_caller(std::string_view first_name, std::string_view last_name) {
    UserLookup lookup;
    OpenedShared opened = open(kUserFileName, Access::read_write_create);
    if (!opened.file) {
        // Only a missing directory makes a creating open find nothing.
        lookup.status = opened.missing() ? FileStatus(kUserFileName, "created", ENOENT) : opened.status;
        return lookup;
    }
    SharedFile& file = *opened.file;
    const FoundCaller found = find_caller(file, CallerName(first_name, last_name));
    if (!found.read.ok()) {
        lookup.status = found.read;
        return lookup;
    }
    if (found.index >= 0) {
        lookup.caller = decode_user(found.image);
        kept_caller_ = found.index;
        return lookup;
    }
    // The new record goes right after the last whole one. A part record left by a write
    // that never finished is overwritten by it, so the records never shift and the file
    // is a whole number of records again.
    lookup.caller = new_user_record(first_name, last_name);
    const UserImage image = encode_user(lookup.caller);
    lookup.status = file.write_at(user_position(found.records), image);
    if (lookup.status.ok()) lookup.status = file.sync();
    if (!lookup.status.ok()) return lookup;
    lookup.created = true;
    kept_caller_ = found.records;
    return lookup;
}

}  // namespace plebix
