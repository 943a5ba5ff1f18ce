// The W-array median and the font program reference of a FontDescriptor.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fonts/font_probes.hpp"

namespace folioscope {
namespace {

constexpr std::uint64_t cid_space = 65536;

// The CIDs a W array lists, as counts over ranges: `everywhere` counts that
// every CID gets (a range that wraps all the way round), the events mark
// where extra ranges start (+1) and end (-1, one past their last CID).
class CidCounts {
public:
    // `count` CIDs counted on from `first`, wrapping at 16 bits.
    void add(std::uint32_t first, std::uint64_t count) {
        total_ += count;
        everywhere_ += count / cid_space;
        const std::uint64_t rest = count % cid_space;
        if (rest == 0) return;
        const std::uint64_t end = first + rest;
        if (end <= cid_space) {
            add_range(first, end);
        } else {
            add_range(first, cid_space);
            add_range(0, end - cid_space);
        }
    }

    bool empty() const { return total_ == 0; }

    // The CID at index total / 2 of the sorted list.
    std::uint32_t median() {
        const std::uint64_t wanted = total_ / 2;
        events_.emplace_back(cid_space, 0);
        std::sort(events_.begin(), events_.end());
        std::uint64_t seen = 0;
        std::int64_t cover = 0;
        std::uint64_t position = 0;
        for (const auto& [at, delta] : events_) {
            const std::uint64_t per_cid = everywhere_ + static_cast<std::uint64_t>(cover);
            if (at > position && per_cid > 0) {
                const std::uint64_t span = (at - position) * per_cid;
                if (seen + span > wanted) return static_cast<std::uint32_t>(position + (wanted - seen) / per_cid);
                seen += span;
            }
            position = std::max(position, at);
            cover += delta;
        }
        return static_cast<std::uint32_t>(cid_space - 1);
    }

private:
    void add_range(std::uint64_t begin, std::uint64_t end) {
        events_.emplace_back(begin, 1);
        events_.emplace_back(end, -1);
    }

    std::uint64_t total_ = 0;
    std::uint64_t everywhere_ = 0;
    std::vector<std::pair<std::uint64_t, std::int64_t>> events_;
};

// An integer held directly in the array (references are not followed).
std::optional<std::int64_t> direct_integer(const Object& object) {
    if (object.is_reference()) return std::nullopt;
    return object.as_integer();
}

std::uint32_t low_16_bits(std::int64_t value) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFF); }

}  // namespace

bool w_array_has_high_median(const Object& descendant_font) {
    const Object widths = descendant_font.get("W");
    if (widths.is_reference() || !widths.is_array()) return false;
    const std::vector<Object> items = widths.items();
    CidCounts cids;
    std::size_t i = 0;
    while (i < items.size()) {
        const auto value = direct_integer(items[i]);
        if (!value) {
            ++i;
            continue;
        }
        const std::uint32_t cid = low_16_bits(*value);
        cids.add(cid, 1);
        if (i + 1 == items.size()) break;
        const Object& next = items[i + 1];
        if (!next.is_reference() && next.is_array()) {
            const std::size_t n = next.size();
            if (n > 1) cids.add((cid + 1) & 0xFFFF, n - 1);
            i += 2;
        } else if (i + 2 < items.size()) {
            if (const auto last = direct_integer(next)) {
                const std::uint32_t end = low_16_bits(*last);
                if (end > cid) cids.add(cid + 1, end - cid);
            }
            i += 3;
        } else {
            i += 1;
        }
    }
    return !cids.empty() && cids.median() >= 65;
}

std::optional<ObjectId> font_file3_id(std::optional<ObjectId> font_file2, const Object& font_descriptor) {
    if (font_file2) return font_file2;
    return font_descriptor.get("FontFile3").reference_id();
}

bool has_symbolic_flag(const Object& font_descriptor) {
    constexpr std::int64_t symbolic_flag = 1 << 2;
    if (!font_descriptor.is_dictionary()) return false;
    const auto flags = font_descriptor.get("Flags").as_integer();
    return flags && (*flags & symbolic_flag) != 0;
}

}  // namespace folioscope
