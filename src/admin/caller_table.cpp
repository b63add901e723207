#include "admin/caller_table.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace plebix {
namespace {

constexpr std::size_t kFewestSlots = 1024;

// Eight bytes with a-z made A-Z and nothing else changed, all at once: a byte whose low
// seven bits lie in 'a'-'z' and whose high bit is clear loses its 0x20.
std::uint64_t upper_word(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t from_a = low + kOnes * (0x80 - 'a');
    const std::uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
    const std::uint64_t letters = from_a & ~past_z & ~word & kHigh;
    return word ^ (letters >> 2);
}

// A name's bytes as same_caller compares them, eight at a time into hash. A name ends
// within its field and the fields lie inside the record with room after them, so whole
// words can be read past a name's end; the bytes past it are masked off.
void hash_name(std::span<const std::uint8_t, kUserRecordSize> image, std::size_t offset, std::uint64_t& hash) {
    const std::size_t length = image_text(image, offset, kNameField).size();
    static_assert(user_offset::kLastName + kNameField + sizeof(std::uint64_t) <= kUserRecordSize);
    for (std::size_t at = 0; at < length; at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, image.data() + offset + at, sizeof word);
        if (const std::size_t kept = length - at; kept < sizeof word) {
            const std::uint64_t low_bytes = (std::uint64_t{1} << (8 * kept)) - 1;
            word &= std::endian::native == std::endian::little ? low_bytes : ~(~std::uint64_t{0} >> (8 * kept));
        }
        hash = (hash ^ upper_word(word)) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 29;
    }
    // The length parts the two names, so that "Ann Lee" and "AnnL ee" differ.
    hash = (hash ^ length) * 0x9E3779B97F4A7C15u;
}

}  // namespace

std::uint64_t caller_hash(std::span<const std::uint8_t, kUserRecordSize> image) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    hash_name(image, user_offset::kFirstName, hash);
    hash_name(image, user_offset::kLastName, hash);
    // The finishing mix of MurmurHash3, so that the low bits the table starts from depend
    // on every byte.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53u;
    hash ^= hash >> 33;
    return hash;
}

bool same_caller_images(std::span<const std::uint8_t, kUserRecordSize> a,
                        std::span<const std::uint8_t, kUserRecordSize> b) {
    return same_caller(
        image_text(a, user_offset::kFirstName, kNameField), image_text(a, user_offset::kLastName, kNameField),
        image_text(b, user_offset::kFirstName, kNameField), image_text(b, user_offset::kLastName, kNameField));
}

void FirstRecords::reserve(std::size_t callers) {
    const std::size_t slots = callers / 3 * 4 + 4;
    // Only a hint: a table that cannot be had this large grows as the callers come.
    if (slots > size_) move_to(slots);
}

void FirstRecords::Unmap::operator()(Slot* slots) const { ::munmap(slots, bytes); }

void FirstRecords::grow(std::size_t slots) {
    if (!move_to(slots)) throw std::bad_alloc();
}

bool FirstRecords::move_to(std::size_t slots) {
    slots = std::max(slots, kFewestSlots);
    const std::size_t bytes = slots * sizeof(Slot);
    // Pages never touched are never resident: a table sized for a file of zeros costs
    // only the few slots its callers fill.
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return false;
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    std::unique_ptr<Slot[], Unmap> old =
        std::exchange(slots_, std::unique_ptr<Slot[], Unmap>(static_cast<Slot*>(memory), Unmap{bytes}));
    const std::size_t old_size = std::exchange(size_, slots);
    for (std::size_t at = 0; at < old_size; ++at) {
        const Slot& slot = old[at];
        if (slot.record_plus_one == 0) continue;
        const std::uint64_t hash = std::uint64_t{slot.hash_high} << 32 | slot.hash_low;
        std::size_t to = home(hash);
        while (slots_[to].record_plus_one != 0) to = after(to);
        slots_[to] = slot;
    }
    return true;
}

}  // namespace plebix
