// The skim of a predefined CMap's files and the lookup of one code in them.
// The records of CIDs are stepped over as the full reader reads them, byte
// for byte; every other record is read by the full reader itself (for the
// codespace, the code width and the parent). A chain the skim does not
// follow throughout is read whole instead, so a fault is always reported as
// the full reader reports it.
#include "cmap/bcmap_code_cids.hpp"

#include <algorithm>
#include <new>

#include "cmap/bcmap_files.hpp"
#include "cmap/bcmap_record_types.hpp"
#include "cmap/bcmap_reader.hpp"
#include "cmap/bcmap_skimmer.hpp"
#include "cmap/cmap_limits.hpp"

namespace folioscope {

namespace {

using namespace bcmap_records;

// What a file gives beside its CIDs, read by the full reader from the
// records other than those of CIDs: as the CID map reader keeps them.
class FileFactsSink : public BcmapSink {
public:
    std::uint8_t code_width = 1;
    std::vector<CodespaceRange> codespace;
    std::optional<std::string> parent;

    void mapping_record(unsigned /*type*/, unsigned width) override {
        code_width = static_cast<std::uint8_t>(std::max<unsigned>(code_width, width));
    }
    void usecmap(std::string_view name) override { parent = std::string(name); }
    void codespace_range(const BcmapValue& low, const BcmapValue& high) override {
        if (low.size < 1 || low.size > 4 || codespace.size() >= cmap_limits::codespace_ranges) return;
        codespace.push_back({low.low32(), high.low32(), low.size});
    }
};

// One file skimmed: where its records of CIDs lie and what else it gives.
struct SkimmedFile {
    BcmapRecordIndex index;
    FileFactsSink facts;
};

// Keys of codes are their last two bytes (the last byte of one-byte codes);
// arithmetic on them is modulo 256 for one-byte codes, else 2^16.
std::uint32_t key_mask(unsigned width) { return width == 1 ? 0xFF : 0xFFFF; }

// The smallest and largest key a record writes.
struct KeySpan {
    std::uint32_t first = 0xFFFF;
    std::uint32_t last = 0;
    bool any = false;

    void add(std::uint32_t low, std::uint32_t high) {
        first = std::min(first, low);
        last = std::max(last, high);
        any = true;
    }
};

// One record of CIDs stepped over, its keys noted; false for anything the
// full reader would not read (or a file whose ranges cover too many codes).
bool skim_cid_record(BcmapSkimmer& in, unsigned type, unsigned width, bool sequence, KeySpan& span,
                     std::uint64_t& expanded) {
    std::uint32_t count = 0;
    if (!in.number(count)) return false;
    const std::uint32_t mask = key_mask(width);
    std::uint32_t previous = 0;  // the key of the last code, or of the high end of the last range
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool first = i == 0;
        std::uint32_t low = 0;
        if (first) {
            std::string_view bytes;
            if (!in.raw(width, bytes)) return false;
            low = masked_big_endian(bytes, mask);
        } else {
            std::uint32_t delta = 0;
            if (!sequence && !in.masked(mask, delta)) return false;
            low = (previous + 1 + delta) & mask;
        }
        if (type == kCidChar) {
            if (!in.skip_number()) return false;  // the CID, or its signed delta
            span.add(low, low);
            previous = low;
            continue;
        }
        std::uint32_t length = 0;
        if (!in.masked(mask, length) || !in.skip_number()) return false;
        const std::uint32_t high = (low + length) & mask;
        previous = high;
        if (low > high) continue;
        expanded += high - low + 1;
        if (expanded > cmap_limits::cid_range_codes) return false;
        span.add(low, high);
    }
    return true;
}

std::optional<SkimmedFile> skim_file(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::uint32_t{0xFFFFFFFF}) return std::nullopt;
    SkimmedFile file;
    std::uint64_t expanded = 0;
    BcmapSkimmer in(bytes);
    in.move_to(1);  // the header byte
    while (!in.at_end()) {
        const std::size_t offset = in.position();
        std::uint8_t record_byte = 0;
        in.byte(record_byte);
        const unsigned type = record_byte >> 5;
        if (type == kCidChar || type == kCidRange) {
            const unsigned width = (record_byte & 0x0F) + 1u;
            file.facts.mapping_record(type, width);
            KeySpan span;
            if (!skim_cid_record(in, type, width, (record_byte & 0x10) != 0, span, expanded)) return std::nullopt;
            if (span.any && !file.index.add(static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(span.first),
                                            static_cast<std::uint16_t>(span.last))) {
                return std::nullopt;
            }
            continue;
        }
        if (type == kMetadata && (record_byte & 0x1F) > 1) return std::nullopt;
        const auto next = read_bcmap_record_at(bytes, offset, file.facts);
        if (!next) return std::nullopt;
        in.move_to(*next);
    }
    file.index.finish();
    return file;
}

// Collects the CIDs a record writes, as the CID map reader writes them.
class RecordCidsSink final : public BcmapSink {
public:
    std::vector<std::pair<std::uint16_t, std::uint16_t>> cids;  // code key, CID; later ones win

    void cid_char(const BcmapValue& code, std::uint32_t cid) override {
        cids.emplace_back(code.low16(), static_cast<std::uint16_t>(cid));
    }
    // Codes low..high get consecutive CIDs from the first one; the CID stops
    // growing at 65535.
    void cid_range(const BcmapValue& low, const BcmapValue& high, std::uint32_t first_cid) override {
        const std::uint32_t first = low.low16();
        const std::uint32_t last = high.low16();
        if (first > last) return;
        std::uint32_t cid = first_cid & 0xFFFF;
        for (std::uint32_t code = first; code <= last; ++code) {
            cids.emplace_back(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(cid));
            if (cid < 0xFFFF) ++cid;
        }
    }
};

std::optional<CidCMap> read_whole(std::string_view name, std::string_view bytes, const BcmapsDir& folder) {
    auto file = read_cid_file(bytes);
    if (!file) return std::nullopt;
    return merge_cid_parents(std::move(*file), folder, name);
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::uint16_t> BcmapCodeCids::Level::find(std::uint16_t code) const {
    const auto entries = [&](const BcmapRecordIndex::Record& record) {
        RecordCidsSink sink;
        read_bcmap_record_at(bytes_, record.offset, sink);
        return std::move(sink.cids);
    };
    const auto store = [](std::uint16_t cid) { return std::uint32_t{cid}; };
    try {
        const auto found = answers_.find(index_, code, entries, store);
        if (!found) return std::nullopt;
        return static_cast<std::uint16_t>(*found);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::size_t BcmapCodeCids::Level::held_bytes() const {
    return sizeof(Level) + bytes_.capacity() + index_.held_bytes() + answers_.held_bytes();
}

std::optional<std::uint16_t> BcmapCodeCids::find(std::uint16_t code) const {
    for (const Level& level : levels_) {
        if (const auto cid = level.find(code)) return cid;
    }
    return std::nullopt;
}

std::size_t BcmapCodeCids::held_bytes() const {
    std::size_t bytes = sizeof(BcmapCodeCids);
    for (const Level& level : levels_) bytes += level.held_bytes();
    return bytes;
}

std::optional<std::uint16_t> find_file_cid(const BcmapCodeCids& cids, std::uint16_t code) { return cids.find(code); }

std::optional<CidCMap> load_cid_bcmap_on_demand(std::string_view name, const BcmapsDir& folder) {
    auto own = read_bcmap_file(name, folder);
    if (!own) return std::nullopt;
    // The chain as merge_cid_parents walks it: parents as far as they load,
    // a name met before ending it.
    std::vector<std::string> files;
    std::vector<SkimmedFile> skims;
    std::vector<std::string> visited{std::string(name)};
    std::optional<std::string> bytes = *own;
    while (true) {
        auto skim = skim_file(*bytes);
        if (!skim) return read_whole(name, *own, folder);
        const std::optional<std::string> parent = skim->facts.parent;
        files.push_back(std::move(*bytes));
        skims.push_back(std::move(*skim));
        if (!parent || skims.size() > cmap_limits::usecmap_depth || contains(visited, *parent)) break;
        visited.push_back(*parent);
        bytes = read_bcmap_file(*parent, folder);
        if (!bytes) break;
    }
    // The top ancestor's width and codespace, each child's added below it.
    CidCMap cmap;
    cmap.code_width = skims.back().facts.code_width;
    cmap.codespace = skims.back().facts.codespace;
    for (std::size_t i = skims.size() - 1; i-- > 0;) {
        cmap.code_width = std::max(cmap.code_width, skims[i].facts.code_width);
        for (const CodespaceRange& range : skims[i].facts.codespace) {
            if (cmap.codespace.size() < cmap_limits::codespace_ranges) cmap.codespace.push_back(range);
        }
    }
    index_codespace(cmap);
    auto cids = std::make_shared<BcmapCodeCids>();
    for (std::size_t i = 0; i < skims.size(); ++i) cids->levels_.emplace_back(std::move(files[i]), std::move(skims[i].index));
    cmap.file_cids = std::move(cids);
    return cmap;
}

}  // namespace folioscope
