#pragma once
// What the content interpreter reads of a page before it walks it: the
// page's font tables and its content, gathered from all its content streams,
// cleaned of comments and decoded into operations.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/errors.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "content/content_operations.hpp"
#include "content/matrix.hpp"
#include "content/page_records.hpp"
#include "fonts/font_cache.hpp"
#include "fonts/differences.hpp"
#include "fonts/font_decoders.hpp"
#include "fonts/font_resources.hpp"
#include "fonts/font_widths.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// The font tables and operations of one page. Tables are keyed by font
// resource name (its bytes as UTF-8, invalid sequences replaced by U+FFFD).
struct PageSetup {
    FontResources fonts;  // resource name to font dictionary, in name byte order
    FontWidthMap widths;
    FontDifferences differences;
    std::unordered_map<std::string, std::string> base_fonts;        // fonts whose BaseFont is a name
    std::unordered_map<std::string, std::uint32_t> decoder_keys;    // keys into the FontDecoderTable
    std::unordered_map<std::string, FontDecoder> inline_decoders;  // from ToUnicode streams held in the font
    ContentOperations operations;
    // The page's coordinates to the coordinates of the page as displayed: a
    // page with /Rotate 90, 180 or 270 is turned clockwise by that much about
    // its MediaBox, whose displayed lower-left corner becomes the origin.
    // Identity for an unrotated page.
    Matrix display_transform;
};

// The transform of `display_transform` for a page dictionary: its /Rotate
// and /MediaBox, each inherited from the page tree when the page lacks it.
Matrix page_display_transform(const Object& page);

// The page's visible box (its CropBox cut to its MediaBox, the MediaBox
// alone when the CropBox is missing, malformed or outside it) in the
// coordinates that `page_display_transform` gives.
PageBox page_display_box(const Object& page);

// Gathers the page's font tables and its operations. Fonts, entries and
// streams that cannot be read are passed over; the one error is content that
// cannot be decoded into operations (Parse, with the tokenizer's message).
// The facts of fonts held by reference come from `cache` when an earlier page
// read them; the tables are the same either way. `page_fonts`, when given,
// is the page's font list as read before (the reader's page_fonts).
std::expected<PageSetup, quorvane::InspectError> prepare_page_content(const Document& document, ObjectId page,
                                                                      const BcmapsDir& bcmaps, FontCache& cache,
                                                                      const FontResources* page_fonts = nullptr);
// The same with every font read afresh.
std::expected<PageSetup, quorvane::InspectError> prepare_page_content(const Document& document, ObjectId page,
                                                                      const BcmapsDir& bcmaps);

// Fills the font tables of `setup` from a list of fonts (a page's, or a form
// XObject's own): sorted by name, widths, Differences, BaseFont names and
// where each font's decoder comes from, each font's facts taken from `cache`.
void fill_font_tables(const Document& document, FontResources fonts, const BcmapsDir& bcmaps, PageSetup& setup,
                      FontCache& cache);
// The same with every font read afresh.
void fill_font_tables(const Document& document, FontResources fonts, const BcmapsDir& bcmaps, PageSetup& setup);

// The page's content streams, joined and decoded into operations. A stream
// that cannot be decoded contributes its stored bytes; objects that are
// missing or not streams are passed over. The joined content is capped at
// the per-stream decode cap: a stream that would take it past the cap is
// left out.
ContentOperations page_operations(const Document& document, const Object& page);

// The bytes with every comment ("%" up to, not including, the next CR or LF)
// replaced by one space. A "%" inside a literal string, a hex string or the
// data of an inline image is kept. Bytes after a syntax error are copied
// unchanged.
std::string strip_content_comments(std::string_view bytes);

// Appends one content stream to the page's buffer. Streams after the first
// are preceded by a newline: a page may split its content between any two
// tokens ("ET" at the end of one stream and "BT" at the start of the next
// must stay two operators).
void append_content_stream(std::string& buffer, std::string_view stream, bool first);

// The joined content of a page as operations: the bytes are tokenized, their
// comments skipped as strip_content_comments would remove them. Damaged
// content is read leniently (see tokenize_content).
ContentOperations operations_of_content(std::string content);

}  // namespace folioscope
