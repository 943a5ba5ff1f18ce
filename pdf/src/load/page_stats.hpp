#pragma once
// Page detector statistics: one page of a loaded PDF measured without
// interpreting it. The content streams are scanned byte by byte for a few
// operators and the bytes their string operands would print; the images the
// page's resources reach are counted and sized; the fonts its text selects
// are judged by their dictionaries. Nothing here fails: whatever cannot be
// read is left out of the counts.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/limits.hpp"
#include "reader/reader.hpp"

namespace folioscope {

struct PageStats {
    std::uint64_t image_pixels = 0;
    std::uint32_t text_ops = 0;
    std::uint32_t image_count = 0;
    std::uint32_t distinct_chars = 0;
    std::uint32_t alnum_chars = 0;
    std::uint32_t path_ops = 0;
    std::uint32_t font_ops = 0;
    bool has_images = false;
    bool has_large_image = false;
    bool vector_text = false;
    bool undecodable_cid_fonts = false;
    bool only_type3_fonts = false;
    bool has_text_font = false;
};

// The counts of content scans; counts of several scans add up field by field
// (saturating, so hostile input cannot wrap them).
struct ContentScanCounts {
    std::uint32_t text_ops = 0;
    std::uint32_t image_count = 0;
    std::uint32_t path_ops = 0;
    std::uint32_t font_ops = 0;

    ContentScanCounts& operator+=(const ContentScanCounts& other);
};

// The byte values that string operands of text operators show.
using CharacterSet = std::bitset<256>;
// Font resource names (without "/") that Tf operators select.
using FontNameSet = std::unordered_set<std::string>;
using ObjectIdSet = std::unordered_set<ObjectId, ObjectIdHash>;

// What the detector keeps of one font dictionary.
struct DetectorFontInfo {
    Object dict;
    std::optional<std::string> subtype;   // the Subtype name, when it is a name
    std::optional<std::string> encoding;  // the Encoding name, when it is a name
    bool has_tounicode = false;
};
using DetectorFontTable = std::unordered_map<ObjectId, DetectorFontInfo, ObjectIdHash>;

// What the scan of one content stream (of a page or a form) found, kept so
// that other pages drawing the same stream reuse it instead of decoding and
// scanning it again.
struct ScannedStream {
    ContentScanCounts counts;
    CharacterSet chars;
    FontNameSet font_names;
};

// The scans of the decoded streams met while measuring the pages of one
// document, by object id. Its size is bounded whatever the input: past the
// limits a stream is no longer kept, only scanned again when met again.
struct DetectorCache {
    static constexpr std::size_t max_streams = 65536;
    static constexpr std::size_t max_font_names = 65536;  // over all kept streams

    std::unordered_map<ObjectId, ScannedStream, ObjectIdHash> streams;
    std::size_t font_names = 0;

    bool has_room_for(const ScannedStream& scanned) const {
        return streams.size() < max_streams && scanned.font_names.size() <= max_font_names - font_names;
    }
};

// Bounds the work of measuring the pages of one document: each dictionary
// entry and content stream the detector visits spends one unit. Once spent,
// the walks stop with what they have gathered.
struct DetectorBudget {
    std::uint64_t remaining = quorvane::limits::pdf_detector_visits;

    bool spend() {
        if (remaining == 0) return false;
        --remaining;
        return true;
    }
};

// Measures one page (the page object's id). Never fails. The first form has
// a budget of its own; the others share one (and the scans of streams that
// several pages draw) across the pages of a document.
PageStats analyze_page(const Document& document, ObjectId page_id);
PageStats analyze_page(const Document& document, ObjectId page_id, DetectorBudget& budget);
PageStats analyze_page(const Document& document, ObjectId page_id, DetectorBudget& budget, DetectorCache& cache);

// Scans content bytes in one forward pass for the path, text and font
// operators; adds the bytes of text operands to `chars` and the names that
// Tf selects to `font_names`. Linear in the content's length.
ContentScanCounts scan_content_operators(std::string_view content, CharacterSet& chars, FontNameSet& font_names);

// The form XObjects and images that a Resources dictionary's XObject entry
// reaches: forms are scanned (and their own resources walked), images
// counted, each object once per `visited` set.
ContentScanCounts scan_page_resources(const Document& document, const Object& resources, ObjectIdSet& visited,
                                      CharacterSet& chars, ObjectIdSet& page_font_ids, DetectorFontTable& fonts);

// Records every font that the Font entry gives by reference and that the
// table does not hold yet.
void scan_font_resources(const Document& document, const Object& resources, DetectorFontTable& fonts);

// Walks Image and form XObjects reached from the XObject entry: sets
// `has_image`, adds Width x Height to `pixels` and sets `large_image` for an
// image of at least 500,000 pixels.
void scan_xobject_images(const Document& document, const Object& resources, bool& has_image, std::uint64_t& pixels,
                         bool& large_image, ObjectIdSet& visited);

// Adds to `page_font_ids` the id of every name of `names` that the Font
// entry gives by reference.
void lookup_font_dict(const Document& document, const Object& resources, const FontNameSet& names,
                      ObjectIdSet& page_font_ids);

// The Font entry's value for `name`, when it is a reference.
std::optional<ObjectId> font_reference_in_resources(const Document& document, const Object& resources,
                                                    std::string_view name);

// Whether a Type0 font carries an embedded program that maps Unicode (or its
// descendant's widths sit mostly above the ASCII range).
bool has_embedded_font_program(const Document& document, const Object& font);

// Whether the font program stream with this id has a Unicode cmap subtable
// that maps at least one code point.
bool font_program_has_unicode_cmap(const Document& document, ObjectId id);

// The id of an indirect reference; none for anything held directly.
std::optional<ObjectId> object_as_reference(const Object& object);
// An integer's value; none for reals and everything else.
std::optional<std::int64_t> object_as_integer(const Object& object);
// Big-endian 16-bit units of bytes; a final odd byte is ignored.
std::vector<std::uint16_t> utf16be_units(std::string_view bytes);

}  // namespace folioscope
