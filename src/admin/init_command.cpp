#include "admin/init_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "admin/admin_command.hpp"
#include "store/shared_file.hpp"
#include "store/vote_store.hpp"
#include "util/dos_name.hpp"

namespace plebix {
namespace {

constexpr std::size_t kFreshFileSize = kMaxTopics * kTopicRecordSize;

// The new name must outlive a crash as well as the bytes behind it.
void sync_directory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int refuse_existing(const AdminContext& context) {
    context.err << kTopicFileName << " already exists; it was left as it is\n";
    return kAdminProblem;
}

}  // namespace

int init_topic_file(const AdminContext& context) {
    const std::filesystem::path path = context.directory / kTopicFileName;
    if (file_exists(path.string())) return refuse_existing(context);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return refuse_existing(context);
        context.err << kTopicFileName << ": cannot be created: " << std::strerror(errno) << "\n";
        return kAdminProblem;
    }
    ::close(fd);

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
        return kAdminProblem;
    }
    opened.file.reset();
    sync_directory(context.directory);
    context.out << "Created " << kTopicFileName << " with " << kMaxTopics << " free topic slots.\n";
    return kAdminSuccess;
}

}  // namespace plebix
