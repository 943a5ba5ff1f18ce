#pragma once
// The code-to-CID map of a Type0 font's Encoding CMap, from an embedded CMap
// stream or a predefined binary CMap file, and the split of a shown string
// into the codes of that CMap.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cmap/code_keyed_table.hpp"

namespace folioscope {

// One codespace range: codes of `bytes` bytes whose every byte lies between
// the matching bytes of `low` and `high` (both big-endian, `bytes` long).
struct CodespaceRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint8_t bytes = 0;  // 1 to 4
};

class BcmapCodeCids;

struct CidCMap {
    CodeKeyedTable<std::uint16_t> cids;  // ranges are expanded into single entries
    // Codes whose CIDs are read from binary CMap files as they are asked for
    // (a predefined CMap), looked up after cids.
    std::shared_ptr<const BcmapCodeCids> file_cids;
    std::uint8_t code_width = 0;         // bytes per code, as in ToUnicodeMap
    // The codespace ranges of the CMap and its "usecmap" parents (predefined
    // CMaps only; empty for an embedded CMap stream).
    std::vector<CodespaceRange> codespace;
    // The bytes of a code by its first byte, from the codespace (see
    // index_codespace); all 0 without codespace ranges.
    std::array<std::uint8_t, 256> length_by_first_byte{};
};

// The CID of a code read from the files of a CMap read on demand.
std::optional<std::uint16_t> find_file_cid(const BcmapCodeCids& cids, std::uint16_t code);

// The CID of `code`: its cids entry, else its file_cids entry.
inline std::optional<std::uint16_t> find_cid(const CidCMap& cmap, std::uint16_t code) {
    if (const std::uint16_t* cid = cmap.cids.find(code)) return *cid;
    if (!cmap.file_cids) return std::nullopt;
    return find_file_cid(*cmap.file_cids, code);
}

// Calls visit(code, cid) for every code of the map with a CID, in ascending
// code order (a map read on demand reads every code for it).
template <typename Visit>
void for_each_code_cid(const CidCMap& cmap, Visit&& visit) {
    if (!cmap.file_cids) {
        cmap.cids.for_each(visit);
        return;
    }
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (const auto cid = find_cid(cmap, static_cast<std::uint16_t>(code))) visit(static_cast<std::uint16_t>(code), *cid);
    }
}

// True when test(code, cid) holds for some code of the map, asked in
// ascending code order until one does.
template <typename Test>
bool any_code_cid(const CidCMap& cmap, Test&& test) {
    bool found = false;
    if (!cmap.file_cids) {
        cmap.cids.for_each([&](std::uint16_t code, std::uint16_t cid) { found = found || test(code, cid); });
        return found;
    }
    for (std::uint32_t code = 0; code <= 0xFFFF && !found; ++code) {
        const auto cid = find_cid(cmap, static_cast<std::uint16_t>(code));
        found = cid && test(static_cast<std::uint16_t>(code), *cid);
    }
    return found;
}

// The bytes the CID table holds, the files read on demand included.
std::size_t held_cid_bytes(const CidCMap& cmap);

// Fills `length_by_first_byte` from the codespace: a first byte that the
// first byte of some ranges holds starts a code as long as the shortest of
// them (the later bytes of a code are not checked: a code the ranges hold
// only in part is as long as the range it starts); any other first byte
// starts a code of the shortest length of the codespace, so that an unknown
// byte costs a code of its own.
void index_codespace(CidCMap& cmap);

// The bytes of the code that starts `bytes` (not empty), by its first byte;
// a CMap without codespace ranges reads one byte per code when its code
// width is 1, else big-endian byte pairs. Never more than the bytes left.
inline std::size_t code_length(const CidCMap& cmap, std::string_view bytes) noexcept {
    std::size_t length = cmap.length_by_first_byte[static_cast<unsigned char>(bytes.front())];
    if (length == 0) length = cmap.code_width == 1 ? 1 : 2;
    return length < bytes.size() ? length : bytes.size();
}

// The key of a code of `length` bytes at the start of `bytes` in the CID
// table: its last two bytes.
inline std::uint16_t code_key(std::string_view bytes, std::size_t length) noexcept {
    if (length == 1) return static_cast<unsigned char>(bytes[0]);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[length - 2]) << 8 |
                                      static_cast<unsigned char>(bytes[length - 1]));
}

// Calls visit(key, length) for each code of `bytes` in order, split by
// code_length: the code's key (code_key) and its length in bytes.
template <typename Visit>
void for_each_cmap_code(const CidCMap& cmap, std::string_view bytes, Visit&& visit) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = code_length(cmap, rest);
        visit(code_key(rest, length), length);
        i += length;
    }
}

}  // namespace folioscope
