#pragma once
// The reader of binary CMap files (the compressed, delta-coded format of the
// shipped .bcmap files). One forward pass over the bytes hands each record's
// entries to a sink; the two map readers are sinks of it.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/cid_cmap.hpp"
#include "cmap/to_unicode_map.hpp"

namespace folioscope {

struct BcmapError {
    std::string message;
};

// A fixed-width big-endian value of 1 to 16 bytes, as the format stores codes
// and destination strings, held as one number below 256^size (its high and
// low 64 bits).
struct BcmapValue {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::uint8_t size = 0;

    unsigned __int128 number() const { return static_cast<unsigned __int128>(high) << 64 | low; }
    static BcmapValue of(unsigned __int128 number, unsigned size) {
        return {static_cast<std::uint64_t>(number >> 64), static_cast<std::uint64_t>(number), static_cast<std::uint8_t>(size)};
    }
    // The value's bytes, most significant first; the first `size` are used.
    std::array<std::uint8_t, 16> big_endian() const;
    // The value of the last two bytes: a code's key in the maps.
    std::uint16_t low16() const { return static_cast<std::uint16_t>(low & 0xFFFF); }
    // The value of the last four bytes (codes are at most four bytes wide in
    // real files).
    std::uint32_t low32() const { return static_cast<std::uint32_t>(low & 0xFFFFFFFF); }
};

// Receives the entries of a file in file order. Every hook does nothing by
// default.
class BcmapSink {
public:
    virtual ~BcmapSink() = default;
    // Each mapping record (types 0 to 5), before its entries.
    virtual void mapping_record(unsigned /*type*/, unsigned /*width*/) {}
    virtual void comment(std::string_view /*text*/) {}
    virtual void usecmap(std::string_view /*name*/) {}
    virtual void codespace_range(const BcmapValue& /*low*/, const BcmapValue& /*high*/) {}
    virtual void notdef_range(const BcmapValue& /*low*/, const BcmapValue& /*high*/, std::uint32_t /*cid*/) {}
    virtual void cid_char(const BcmapValue& /*code*/, std::uint32_t /*cid*/) {}
    virtual void cid_range(const BcmapValue& /*low*/, const BcmapValue& /*high*/, std::uint32_t /*first_cid*/) {}
    virtual void bf_char(std::uint16_t /*code*/, const BcmapValue& /*destination*/) {}
    virtual void bf_range(std::uint16_t /*low*/, std::uint16_t /*high*/, const BcmapValue& /*destination*/) {}
};

// Reads every record of `bytes` into `sink`. A file cut short, an unknown
// record type or metadata kind, or a string that is not UTF-8 is an error;
// the sink may then hold part of the file, which callers discard.
std::expected<void, BcmapError> read_bcmap_records(std::string_view bytes, BcmapSink& sink);

// Reads the one record that starts at `offset` of `bytes` (its record byte)
// into `sink`, as read_bcmap_records reads it there; gives the offset of the
// record after it.
std::expected<std::size_t, BcmapError> read_bcmap_record_at(std::string_view bytes, std::size_t offset,
                                                            BcmapSink& sink);

// A destination string as UTF-8: two bytes per UTF-16BE unit when the length
// is even (a surrogate pair makes one character, a lone surrogate is
// dropped), else one byte per character. Empty when nothing results.
std::string bcmap_hex_to_string(std::string_view bytes);

// The code-to-Unicode map of one file's bytes, merged with its "usecmap"
// parent from `folder` when it names one that can be loaded.
std::expected<ToUnicodeMap, BcmapError> parse_bcmap_unicode(std::string_view bytes, const BcmapsDir& folder);

// The code-to-CID map of one file's bytes, merged with its "usecmap" chain
// from `folder`.
std::expected<CidCMap, BcmapError> parse_bcmap_cid(std::string_view bytes, const BcmapsDir& folder);

}  // namespace folioscope
