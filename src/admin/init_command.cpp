#include "admin/init_command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "admin/admin_command.hpp"
#include "store/change_journal.hpp"
#include "store/shared_file.hpp"
#include "store/vote_store.hpp"
#include "util/dos_name.hpp"
#include "util/file_access.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

constexpr std::size_t kFreshFileSize = kMaxTopics * kTopicRecordSize;

// Every node's user writes both files through the board's group, so they are made
// group-writable whatever the sysop's umask (022 would leave them 0644). In a setgid
// directory the kernel gives them the directory's group.
constexpr mode_t kBoardFileMode = 0664;

// The new empty file with the board's mode, made with O_EXCL so that one that appeared
// meanwhile is never touched; the reason when that fails.
std::string create_board_file(const std::filesystem::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kBoardFileMode));
    if (fd.get() < 0) return std::strerror(errno);
    if (::fchmod(fd.get(), kBoardFileMode) != 0) {
        const std::string reason = std::strerror(errno);
        std::filesystem::remove(path);
        return reason;
    }
    return "";
}

// VOTES.DAT with its 50 free slots; false, said on err, when it cannot be made whole.
bool make_topic_file(const AdminContext& context) {
    const std::filesystem::path path = context.directory / kTopicFileName;
    if (const std::string problem = create_board_file(path); !problem.empty()) {
        context.err << kTopicFileName << ": cannot be created: " << problem << "\n";
        return false;
    }
    // The empty file is already visible; it is filled under the lock every reader takes.
    OpenedShared opened = open_shared(context.directory, kTopicFileName, Access::read_write, context.hooks);
    bool written = false;
    if (opened.file) {
        const std::vector<std::uint8_t> zeros(kFreshFileSize, 0);
        written = opened.file->write_at(0, zeros).ok() && opened.file->sync().ok();
    }
    if (!written) {
        std::filesystem::remove(path);
        context.err << (opened.status.ok() ? std::string(kTopicFileName) + ": cannot be written"
                                           : opened.status.message())
                    << "; nothing was created\n";
        return false;
    }
    context.out << "Created " << kTopicFileName << " with " << kMaxTopics << " free topic slots.\n";
    return true;
}

// An empty USER_IDX.DAT: the first caller's record is appended to it, so no node ever
// makes it with its own user and umask.
bool make_user_file(const AdminContext& context) {
    if (const std::string problem = create_board_file(context.directory / kUserFileName); !problem.empty()) {
        context.err << kUserFileName << ": cannot be created: " << problem << "\n";
        return false;
    }
    context.out << "Created " << kUserFileName << ", empty: each caller's record is added on the first call.\n";
    return true;
}

// VOTES.JNL made now, as the first change would make it (VOTES.DAT's group, its full
// length), so that a directory the nodes may not create files in still takes votes. It is
// made under VOTES.DAT's lock, like every use of it, and given the board's mode even
// beside a kept VOTES.DAT of another mode.
bool make_journal_file(const AdminContext& context) {
    OpenedShared topics =
        open_shared(context.directory, kTopicFileName, Access::read_write, context.hooks, context.calls);
    FileStatus status = topics.status;
    if (topics.file && ChangeJournal::open(*topics.file, context.calls, status)) {
        const std::filesystem::path path = context.directory / kJournalFileName;
        if (::chmod(path.c_str(), kBoardFileMode) != 0) status = FileStatus(kJournalFileName, "given mode 0664", errno);
    } else if (status.ok()) {
        status = FileStatus(kTopicFileName, "opened", "it is missing");
    }
    if (!status.ok()) {
        context.err << status.message() << "\n";
        return false;
    }
    context.out << "Created " << kJournalFileName << ", " << ChangeJournal::kCapacity / 1024
                << " KiB: every change is written to it before the data files.\n";
    return true;
}

}  // namespace

int init_data_files(const AdminContext& context) {
    const bool topics_exist = find_dos_name(context.directory, kTopicFileName).has_value();
    const bool users_exist = find_dos_name(context.directory, kUserFileName).has_value();
    const bool journal_exists = find_dos_name(context.directory, kJournalFileName).has_value();
    if (topics_exist && users_exist && journal_exists) {
        context.err << kTopicFileName << ", " << kUserFileName << " and " << kJournalFileName
                    << " already exist; they were left as they are\n";
        return kAdminProblem;
    }
    // A journal whose VOTES.DAT is gone may hold changes to that file, which the first
    // node to hold a new one would write into it: whether they matter is the sysop's call.
    if (!topics_exist) {
        if (const auto journal = find_dos_name(context.directory, kJournalFileName)) {
            context.err << journal->filename().string() << " may hold changes to a " << kTopicFileName
                        << " that is gone, and a node would write them into a new one; nothing was created"
                        << " (to start the board afresh: rm " << journal->filename().string() << ")\n";
            return kAdminProblem;
        }
    }
    if (topics_exist) context.out << "Kept " << kTopicFileName << " as it is.\n";
    if (users_exist) context.out << "Kept " << kUserFileName << " as it is.\n";
    if (journal_exists) context.out << "Kept " << kJournalFileName << " as it is.\n";
    bool made = true;
    if (!topics_exist) made = make_topic_file(context);
    if (made && !users_exist) made = make_user_file(context);
    if (made && !journal_exists) made = make_journal_file(context);
    if (!made) return kAdminProblem;
    // The new names must outlive a crash as well as the bytes behind them.
    sync_directory(context.directory, context.calls);
    struct stat made_status {};
    const std::string_view made_name = !topics_exist ? kTopicFileName : !users_exist ? kUserFileName : kJournalFileName;
    const std::filesystem::path made_file = context.directory / made_name;
    if (::stat(made_file.c_str(), &made_status) == 0) {
        context.out << "Made with mode " << octal_mode(kBoardFileMode) << " and group "
                    << group_name(made_status.st_gid) << ": every node's user needs to be in that group.\n";
    }
    return kAdminSuccess;
}

}  // namespace plebix
