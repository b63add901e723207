#include "admin/caller_table.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace plebix {
namespace {

constexpr std::size_t kFewestSlots = 1024;

// A name's bytes as same_caller compares them.
template <typename Visit>
void each_key_byte(std::span<const std::uint8_t, kUserRecordSize> image, std::size_t offset, Visit&& visit) {
    for (const char c : image_text(image, offset, kNameField)) visit(static_cast<std::uint8_t>(ascii_upper(c)));
}

}  // namespace

std::uint64_t caller_hash(std::span<const std::uint8_t, kUserRecordSize> image) {
    // FNV-1a over both names with a byte no name holds between them, then the finishing
    // mix of MurmurHash3 so that the low bits the table indexes by depend on every byte.
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto add = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001B3u; };
    each_key_byte(image, user_offset::kFirstName, add);
    add(0);
    each_key_byte(image, user_offset::kLastName, add);
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53u;
    hash ^= hash >> 33;
    return hash;
}

bool same_caller_images(std::span<const std::uint8_t, kUserRecordSize> a,
                        std::span<const std::uint8_t, kUserRecordSize> b) {
    return same_caller(image_text(a, user_offset::kFirstName, kNameField),
                       image_text(a, user_offset::kLastName, kNameField),
                       image_text(b, user_offset::kFirstName, kNameField),
                       image_text(b, user_offset::kLastName, kNameField));
}

void FirstRecords::reserve(std::size_t callers) {
    const std::size_t slots = callers / 3 * 4 + 4;
    if (slots > size_) grow(slots);
}

void FirstRecords::Unmap::operator()(Slot* slots) const { ::munmap(slots, bytes); }

void FirstRecords::grow(std::size_t slots) {
    slots = std::max(slots, kFewestSlots);
    const std::size_t bytes = slots * sizeof(Slot);
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    std::unique_ptr<Slot[], Unmap> old = std::exchange(slots_, std::unique_ptr<Slot[], Unmap>(static_cast<Slot*>(memory), Unmap{bytes}));
    const std::size_t old_size = std::exchange(size_, slots);
    for (std::size_t at = 0; at < old_size; ++at) {
        const Slot& slot = old[at];
        if (slot.record_plus_one == 0) continue;
        const std::uint64_t hash = std::uint64_t{slot.hash_high} << 32 | slot.hash_low;
        std::size_t to = home(hash);
        while (slots_[to].record_plus_one != 0) to = after(to);
        slots_[to] = slot;
    }
}

}  // namespace plebix
