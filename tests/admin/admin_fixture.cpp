/*
 * Writes a board's data files into a scratch directory, calls run_admin on them with captured
 * output, and reads the files back. A test writes its files first, then runs a command, then looks
 * at the output, the raw bytes or a decoded record. Records lie end to end, so one is found again
 * by its index times the record size.
 */
#include "admin/admin_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "admin/run_admin.hpp"

namespace plebix::testing {

// The map's keys must be valid indexes of vote, and the votes must fit in 16 bits. Slots not named
// keep the record's default.
UserRecord caller(const std::string& first, const std::string& last, const std::map<int, int>& votes_by_slot) {
    UserRecord user;
    user.first_name = first;
    user.last_name = last;
    for (const auto& [slot, vote] : votes_by_slot)
        user.vote[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(vote);
    return user;
}

namespace {

// err comes from the caller because waiting hooks may already be tied to it before the run starts.
AdminRun run_in(const std::filesystem::path& directory, const std::vector<std::string>& args, std::ostringstream& err,
                StorageHooks& hooks, const Clock& clock) {
    std::ostringstream out;
    AdminRun result;
    result.code = run_admin(args, {directory, hooks, out, err, clock});
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace

AdminRun AdminFixture::run(const std::vector<std::string>& args) {
    std::ostringstream err;
    WaitingHooks hooks(err);
    return run_in(scratch.path(), args, err, hooks, clock);
}

AdminRun AdminFixture::run(const std::vector<std::string>& args, StorageHooks& hooks) {
    std::ostringstream err;
    return run_in(scratch.path(), args, err, hooks, clock);
}

// With the mode plebix-admin init gives them, so that every node can write them.
void AdminFixture::write_board_file(const std::string& name, const std::string& bytes) {
    scratch.write(name, bytes);
    // Set after writing, since the mode of a new file depends on the umask.
    std::filesystem::permissions(scratch.path() / name, std::filesystem::perms(0664));
}

void AdminFixture::write_topics(const std::map<int, TopicRecord>& topics, int records) {
    write_board_file("VOTES.DAT", topic_file_image(topics, records));
}

void AdminFixture::write_users(const std::vector<UserRecord>& users) {
    std::string bytes;
    // A user's place in the vector is the index user_at takes; an empty vector gives an empty
    // file.
    for (const UserRecord& user : users) {
        const UserImage image = encode_user(user);
        bytes.append(image.begin(), image.end());
    }
    write_board_file("USER_IDX.DAT", bytes);
}

std::string AdminFixture::file_bytes(const std::string& name) const {
    std::ifstream in(scratch.path() / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TopicRecord AdminFixture::topic_at(int slot) const {
    const std::string bytes = file_bytes("VOTES.DAT");
    TopicImage image{};
    // Slot 2 starts at 2 * kTopicRecordSize. The file must hold the whole record, as copy_n checks
    // no end.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(slot * kTopicRecordSize), kTopicRecordSize, image.begin());
    return decode_topic(image);
}

UserRecord AdminFixture::user_at(int index) const {
    const std::string bytes = file_bytes("USER_IDX.DAT");
    UserImage image{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(index * kUserRecordSize), kUserRecordSize, image.begin());
    return decode_user(image);
}

}  // namespace plebix::testing
