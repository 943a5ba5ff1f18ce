// One page's detector statistics: the content scan of its streams and forms,
// the XObject count, the image scan and the font judgement.
#include <limits>

#include "core/limits.hpp"
#include "fonts/differences.hpp"
#include "load/page_stats.hpp"

namespace folioscope {
namespace {

namespace limits = quorvane::limits;

// A dictionary entry that must be a dictionary (held directly or reached
// through a reference); a null Object otherwise.
Object dictionary_entry(const Object& dict, std::string_view key) {
    Object value = dict.get(key);
    return value.is_dictionary() ? value : Object{};
}

// Scans a content stream into the page's character set and the stream's own
// font-name set. A stream that decoded before is not decoded again: its scan
// is reused, and as nothing is decoded, nothing is counted against the
// document's decode cap. Pages that share one large stream thus spend the cap
// once, and leave it to the text extraction that follows. Streams that failed
// to decode are scanned afresh each time (as stored). The decoded bytes are
// handed back to the document for the text extraction's decode of them.
ContentScanCounts scan_stream(const Document& document, DetectorCache& cache, std::optional<ObjectId> id,
                              const Object& stream, CharacterSet& chars, FontNameSet& names) {
    // Pages and forms that draw the same object share its cache entry by object id; a stream
    // without an id is scanned each time.
    if (id) {
        if (const auto found = cache.streams.find(*id); found != cache.streams.end()) {
            const ScannedStream& scanned = found->second;
            // A hit has to add both the characters and the font names. The same stream can be
            // drawn under different Resources, so the caller resolves the names again for its own
            // page or form; only the scan is reused, not the font ids.
            chars |= scanned.chars;
            names.insert(scanned.font_names.begin(), scanned.font_names.end());
            return scanned.counts;
        }
    }
    auto decoded = document.decoded_stream_data(stream);
    if (!decoded) {
        // The failure path writes straight into the caller's sets and leaves the cache untouched.
        // When the stored bytes cannot be had either, an empty string is scanned.
        const std::string stored = document.stored_stream_data(stream).value_or(std::string());
        return scan_content_operators(stored, chars, names);
    }
    // The scan goes into a fresh record, not into `chars` and `names`. These may already hold what
    // earlier streams added, and a cached record holding that too would pass it on to the next
    // page that draws this stream.
    ScannedStream scanned;
    scanned.counts = scan_content_operators(*decoded, scanned.chars, scanned.font_names);
    chars |= scanned.chars;
    names.insert(scanned.font_names.begin(), scanned.font_names.end());
    // Copied out now because `scanned` may be moved into the cache before the return.
    const ContentScanCounts counts = scanned.counts;
    if (id && cache.has_room_for(scanned)) {
        // The size is added before the move, which empties or otherwise changes the set. An id
        // that reaches this point was not in the cache, so its names are not tallied twice.
        cache.font_names += scanned.font_names.size();
        cache.streams.insert_or_assign(*id, std::move(scanned));
    }
    // Comes last because it gives the bytes away, and the scan above reads them.
    document.keep_decoded_stream(stream, std::move(*decoded));
    return counts;
}

std::optional<std::string> name_entry(const Object& dict, std::string_view key) { return dict.get(key).as_name(); }

// Visits the entries of a dictionary while the budget lasts.
template <typename Visit>
void for_each_entry(const Object& dict, DetectorBudget& budget, Visit visit) {
    dict.visit_entries([&](const std::string& key, const Object& value) {
        // One unit is spent per entry, before the visit. Nested walks draw on the same budget, so
        // a form deep in the graph can end the loops above it as well.
        if (!budget.spend()) return false;
        visit(key, value);
        return true;
    });
}

// A resolved stream behind a reference, or none.
std::optional<Object> stream_behind(const Document& document, const Object& value) {
    // A value held directly yields none, even if it is of the right kind. PDF streams are indirect
    // objects, so this loses no valid one.
    const auto id = value.reference_id();
    if (!id) return std::nullopt;
    auto object = document.object(*id);
    if (!object || !object->is_stream()) return std::nullopt;
    return object;
}

// Fills the table that judge_fonts later reads, keyed by object id. A font written directly in the
// Resources has no id and stays out, and a font already in the table keeps its first record. The
// dictionary is kept along with the three facts, for the checks that need its Encoding or its
// embedded program.
void record_fonts(const Object& resources, DetectorFontTable& fonts, DetectorBudget& budget) {
    for_each_entry(dictionary_entry(resources, "Font"), budget, [&](const std::string&, const Object& value) {
        const auto id = value.reference_id();
        if (!id || fonts.contains(*id) || !value.is_dictionary()) return;
        fonts.emplace(*id, DetectorFontInfo{value, name_entry(value, "Subtype"), name_entry(value, "Encoding"),
                                            value.has("ToUnicode")});
    });
}

// Turns the names a stream selected into font ids, using one Resources dictionary. Names without a
// referenced font are dropped. When the budget runs out the ids found so far stay in the set.
void resolve_names(const Object& resources, const FontNameSet& names, ObjectIdSet& page_font_ids,
                   DetectorBudget& budget) {
    const Object fonts = dictionary_entry(resources, "Font");
    for (const std::string& name : names) {
        if (!budget.spend()) return;
        if (auto id = fonts.get(name).reference_id()) page_font_ids.insert(*id);
    }
}

// The state of one walk, held by reference so that the mutual recursion of scan_form and
// scan_forms_and_images adds to the same sets at each depth. The objects it refers to belong to
// the caller and must outlive it.
struct PageWalk {
    const Document& document;
    ObjectIdSet& visited;
    CharacterSet& chars;
    ObjectIdSet& page_font_ids;
    DetectorFontTable& fonts;
    DetectorBudget& budget;
    DetectorCache& cache;
};

// Declared ahead because the two functions call each other: a form lists XObjects, which may be
// forms again.
ContentScanCounts scan_forms_and_images(PageWalk& walk, const Object& resources, std::size_t depth);

// Scans a form's own stream, then what its Resources list. Its font names go into a set of their
// own, since a name such as F1 may mean one font on the page and another in the form.
ContentScanCounts scan_form(PageWalk& walk, ObjectId id, const Object& form, std::size_t depth) {
    FontNameSet names;
    ContentScanCounts counts = scan_stream(walk.document, walk.cache, id, form, walk.chars, names);
    const Object resources = dictionary_entry(form.stream_dict(), "Resources");
    // Such a form still gives its operator counts and characters, but no font ids and no nested
    // XObjects.
    if (resources.is_null()) return counts;
    resolve_names(resources, names, walk.page_font_ids, walk.budget);
    record_fonts(resources, walk.fonts, walk.budget);
    counts += scan_forms_and_images(walk, resources, depth + 1);
    return counts;
}

// Returns the sum for the XObjects listed here and those nested below them. Two guards bound the
// recursion: `visited` ends cycles, and the depth limit ends long chains of distinct forms before
// they use up the stack.
ContentScanCounts scan_forms_and_images(PageWalk& walk, const Object& resources, std::size_t depth) {
    ContentScanCounts counts;
    if (depth >= limits::pdf_graph_depth) return counts;
    for_each_entry(dictionary_entry(resources, "XObject"), walk.budget, [&](const std::string&, const Object& value) {
        const auto id = value.reference_id();
        // The id is marked before the object is read, so a form that lists itself, directly or
        // through another form, is skipped on the second meeting. Entries held directly have no id
        // to mark and are passed over.
        if (!id || !walk.visited.insert(*id).second) return;
        const auto object = stream_behind(walk.document, value);
        if (!object) return;
        const Object subtype = object->stream_dict().get("Subtype");
        if (subtype.is_name("Form")) {
            counts += scan_form(walk, *id, *object, depth);
        } else if (subtype.is_name("Image")) {
            // An image counts by being listed, whether or not a stream draws it, and once however
            // many dictionaries of the walk list it.
            counts += ContentScanCounts{0, 1, 0, 0};
        }
    });
    return counts;
}

// What the image scan gathers: `pixels` sums the areas of the images met, while `large_image`
// needs a single image that is big enough alone.
struct ImageScan {
    bool has_image = false;
    std::uint64_t pixels = 0;
    bool large_image = false;
};

// Follows forms as scan_forms_and_images does, but reads only dictionaries and scans no content.
// Results are added to `scan`, so several calls can build one total, and `visited` decides which
// images are still new to it.
void scan_images(const Document& document, const Object& resources, ImageScan& scan, ObjectIdSet& visited,
                 DetectorBudget& budget, std::size_t depth) {
    if (depth >= limits::pdf_graph_depth) return;
    for_each_entry(dictionary_entry(resources, "XObject"), budget, [&](const std::string&, const Object& value) {
        const auto id = value.reference_id();
        if (!id || !visited.insert(*id).second) return;
        const auto object = stream_behind(document, value);
        if (!object) return;
        const Object dict = object->stream_dict();
        const Object subtype = dict.get("Subtype");
        if (subtype.is_name("Form")) {
            scan_images(document, dictionary_entry(dict, "Resources"), scan, visited, budget, depth + 1);
        } else if (subtype.is_name("Image")) {
            scan.has_image = true;
            // Without a Height the image is known to exist but adds no area. A Width that is
            // missing or no integer counts as 0 and so gives area 0.
            if (!dict.has("Height")) return;
            // Width x Height wraps at 64 bits, as the sum of areas does.
            const auto width = static_cast<std::uint64_t>(object_as_integer(dict.get("Width")).value_or(0));
            const auto height = static_cast<std::uint64_t>(object_as_integer(dict.get("Height")).value_or(0));
            const std::uint64_t area = width * height;
            scan.pixels += area;
            // An image of 1000 x 500 reaches the limit exactly; one of 800 x 600, with 480,000
            // pixels, does not.
            if (area >= 500'000) scan.large_image = true;
        }
    });
}

// Images drawn by tiling patterns of the page's own Resources.
void scan_pattern_images(const Document& document, const Object& resources, ImageScan& scan, ObjectIdSet& visited,
                         DetectorBudget& budget) {
    for_each_entry(dictionary_entry(resources, "Pattern"), budget, [&](const std::string&, const Object& value) {
        const auto id = value.reference_id();
        if (!id || !visited.insert(*id).second) return;
        // Tiling patterns are streams and shading patterns plain dictionaries, so this also drops
        // the latter. With the set shared with scan_images, an image already met as an XObject of
        // the page is not added again.
        const auto pattern = stream_behind(document, value);
        if (!pattern) return;
        scan_images(document, dictionary_entry(pattern->stream_dict(), "Resources"), scan, visited, budget, 0);
    });
}

// The font a name selects: the page's own Resources first, then those given
// by reference, nearest first.
std::optional<ObjectId> resolve_font_name(const Document& document, const PageResources& resources,
                                          std::string_view name, DetectorBudget& budget) {
    // The first dictionary that holds the name wins, so a nearer definition hides one further up.
    // Looking in the page's own Resources costs no budget; each inherited one costs a unit, and a
    // spent budget leaves the name unresolved.
    if (resources.own) {
        if (auto id = font_reference_in_resources(document, *resources.own, name)) return id;
    }
    for (const Object& inherited : resources.by_reference) {
        if (!budget.spend()) return std::nullopt;
        if (!inherited.is_dictionary()) continue;
        if (auto id = font_reference_in_resources(document, inherited, name)) return id;
    }
    return std::nullopt;
}

std::vector<Object> readable_resources(const PageResources& resources) {
    std::vector<Object> all;
    if (resources.own) all.push_back(*resources.own);
    for (const Object& inherited : resources.by_reference) {
        if (inherited.is_dictionary()) all.push_back(inherited);
    }
    return all;
}

bool is_subtype(const DetectorFontInfo& font, std::string_view name) { return font.subtype && *font.subtype == name; }

// With an Identity encoding the codes are bare CIDs that say nothing about characters. Only a
// ToUnicode map or an embedded program could supply them, so a font with neither is undecodable.
// The program is looked for last, after the tests on facts already recorded.
bool is_undecodable(const Document& document, const DetectorFontInfo& font) {
    const bool identity = font.encoding && (*font.encoding == "Identity-H" || *font.encoding == "Identity-V");
    return is_subtype(font, "Type0") && identity && !font.has_tounicode &&
           !has_embedded_font_program(document, font.dict);
}

// A Type 3 font without ToUnicode whose Differences name characters (glyph
// names of the standard list, or codes such as "a65"): its text decodes.
bool type3_names_decode(const Document& document, const DetectorFontInfo& font) {
    if (!is_subtype(font, "Type3")) return false;
    // `font.encoding` holds an Encoding only when it is a name. Differences live in the dictionary
    // form, so it is fetched again here.
    const Object encoding = font.dict.get("Encoding");
    if (!encoding.is_dictionary()) return false;
    const auto parsed = parse_differences(document, encoding, true);
    return parsed && !parsed->first.empty();
}

// Says whether text in this font can be expected to decode. Simple fonts pass by subtype alone; a
// Type0 font needs ToUnicode or an embedded program; a Type3 font needs ToUnicode or Differences
// that name characters.
bool is_text_font(const Document& document, const DetectorFontInfo& font) {
    if (!font.subtype) return false;
    if (font.has_tounicode || type3_names_decode(document, font)) return true;
    if (is_subtype(font, "Type1") || is_subtype(font, "MMType1") || is_subtype(font, "TrueType")) return true;
    return is_subtype(font, "Type0") && has_embedded_font_program(document, font.dict);
}

// Combines the verdicts on the fonts the page selects. It must run once the table is complete,
// since an id without a record is skipped as if the page did not use it.
void judge_fonts(const Document& document, const ObjectIdSet& page_font_ids, const DetectorFontTable& fonts,
                 PageStats& stats) {
    bool any_undecodable = false;
    bool any_decodable = false;
    bool any_held = false;
    // Starts true and is cleared by the first font that does not fit, so it would also hold for no
    // fonts at all; `any_held` rules that case out below.
    bool all_type3_without_map = true;
    for (const ObjectId& id : page_font_ids) {
        const auto found = fonts.find(id);
        if (found == fonts.end()) continue;
        const DetectorFontInfo& font = found->second;
        any_held = true;
        if (!(is_subtype(font, "Type3") && !font.has_tounicode && !type3_names_decode(document, font)))
            all_type3_without_map = false;
        // Type3 fonts count for neither side. A page with an undecodable Type0 font and a Type3
        // font with ToUnicode therefore still reports undecodable_cid_fonts, while one TrueType
        // font would clear it.
        if (!is_subtype(font, "Type3")) {
            if (is_undecodable(document, font)) {
                any_undecodable = true;
            } else {
                any_decodable = true;
            }
        }
        if (!stats.has_text_font && is_text_font(document, font)) stats.has_text_font = true;
    }
    stats.undecodable_cid_fonts = any_undecodable && !any_decodable;
    stats.only_type3_fonts = any_held && all_type3_without_map;
}

}  // namespace

// Covers the forms and images below `resources`, not the fonts listed in `resources` itself, which
// scan_font_resources records. The caller's sets grow from call to call, and an XObject already in
// `visited` adds nothing.
ContentScanCounts scan_page_resources(const Document& document, const Object& resources, ObjectIdSet& visited,
                                      CharacterSet& chars, ObjectIdSet& page_font_ids, DetectorFontTable& fonts) {
    DetectorBudget budget;
    DetectorCache cache;
    PageWalk walk{document, visited, chars, page_font_ids, fonts, budget, cache};
    return scan_forms_and_images(walk, resources, 0);
}

void scan_font_resources(const Document& document, const Object& resources, DetectorFontTable& fonts) {
    (void)document;
    DetectorBudget budget;
    record_fonts(resources, fonts, budget);
}

void scan_xobject_images(const Document& document, const Object& resources, bool& has_image, std::uint64_t& pixels,
                         bool& large_image, ObjectIdSet& visited) {
    // Starts from the caller's values, so that repeated calls add up instead of overwriting one
    // another.
    ImageScan scan{has_image, pixels, large_image};
    DetectorBudget budget;
    scan_images(document, resources, scan, visited, budget, 0);
    has_image = scan.has_image;
    pixels = scan.pixels;
    large_image = scan.large_image;
}

void lookup_font_dict(const Document& document, const Object& resources, const FontNameSet& names,
                      ObjectIdSet& page_font_ids) {
    (void)document;
    DetectorBudget budget;
    resolve_names(resources, names, page_font_ids, budget);
}

// None also when the name exists but its font is written in place, as there is then no id to
// return.
std::optional<ObjectId> font_reference_in_resources(const Document& document, const Object& resources,
                                                    std::string_view name) {
    (void)document;
    return dictionary_entry(resources, "Font").get(name).reference_id();
}

PageStats analyze_page(const Document& document, ObjectId page_id) {
    DetectorBudget budget;
    return analyze_page(document, page_id, budget);
}

PageStats analyze_page(const Document& document, ObjectId page_id, DetectorBudget& budget) {
    DetectorCache cache;
    return analyze_page(document, page_id, budget, cache);
}

// The order matters: content streams give the font names, the Resources walk fills the font table
// and adds the forms' fonts, and only then can the fonts be judged. An unreadable page runs
// through the same steps with nothing to scan.
PageStats analyze_page(const Document& document, ObjectId page_id, DetectorBudget& budget, DetectorCache& cache) {
    PageStats stats;
    const std::optional<Object> page = document.object(page_id);
    const bool readable = page && page->is_dictionary();
    const PageResources resources = readable ? document.page_resources(*page) : PageResources{};

    CharacterSet chars;
    ObjectIdSet page_font_ids;
    ContentScanCounts counts;
    for (const ObjectId& id : readable ? document.page_content_ids(*page) : std::vector<ObjectId>{}) {
        // A spent budget ends the scan early; the statistics then describe the part already seen.
        if (!budget.spend()) break;
        const auto stream = document.object(id);
        if (!stream || !stream->is_stream()) continue;
        FontNameSet names;
        counts += scan_stream(document, cache, id, *stream, chars, names);
        for (const std::string& name : names) {
            if (auto font = resolve_font_name(document, resources, name, budget)) page_font_ids.insert(*font);
        }
    }

    DetectorFontTable fonts;
    // One set for all the Resources dictionaries, so an XObject listed in both the page's own and
    // an inherited one is counted once.
    ObjectIdSet visited;
    PageWalk walk{document, visited, chars, page_font_ids, fonts, budget, cache};
    for (const Object& dict : readable_resources(resources)) {
        record_fonts(dict, fonts, budget);
        const ContentScanCounts found = scan_forms_and_images(walk, dict, 0);
        // Only this walk and the image scan below set has_images. An image count that comes from
        // the page's content streams enters image_count alone, so the two can disagree.
        if (found.image_count > 0) stats.has_images = true;
        counts += found;
    }

    if (readable) {
        ImageScan images;
        // A set of its own: the walk above has already marked the XObjects it met, and sharing its
        // set would make this scan skip them.
        ObjectIdSet image_visited;
        const Object own = dictionary_entry(*page, "Resources");
        scan_images(document, own, images, image_visited, budget, 0);
        scan_pattern_images(document, own, images, image_visited, budget);
        if (images.has_image) stats.has_images = true;
        stats.image_pixels = images.pixels;
        // Many small strips can make up a scan: five images of 400,000 pixels give 2,000,000 and
        // set the flag, though none of them is large alone.
        stats.has_large_image = images.large_image || images.pixels >= 2'000'000;
    }

    stats.text_ops = counts.text_ops;
    stats.image_count = counts.image_count;
    stats.path_ops = counts.path_ops;
    stats.font_ops = counts.font_ops;
    stats.distinct_chars = static_cast<std::uint32_t>(chars.count());
    // Counts distinct characters, not occurrences, so the result is at most 62.
    for (std::size_t c = 0; c < chars.size(); ++c) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum && chars.test(c)) ++stats.alnum_chars;
    }
    // The factor is 64 bits wide so the product cannot wrap. With 5 text operators the weight is
    // 1000: 1001 path operators outweigh it, 1000 do not.
    const std::uint64_t text_weight = 200ull * stats.text_ops;
    stats.vector_text = stats.path_ops >= 1000 && text_weight <= std::numeric_limits<std::uint32_t>::max() &&
                        text_weight < stats.path_ops && stats.alnum_chars < 30;
    // Without text operators or resolved fonts the font flags keep their defaults, has_text_font
    // among them, which is_scan_page reads.
    if (stats.text_ops > 0 && !page_font_ids.empty()) judge_fonts(document, page_font_ids, fonts, stats);
    return stats;
}

std::optional<ObjectId> object_as_reference(const Object& object) { return object.reference_id(); }

std::optional<std::int64_t> object_as_integer(const Object& object) { return object.as_integer(); }

std::vector<std::uint16_t> utf16be_units(std::string_view bytes) {
    std::vector<std::uint16_t> units;
    units.reserve(bytes.size() / 2);
    // Writing the test as `i + 1 < size` handles empty input and drops an odd last byte: 00 41 D8
    // gives the single unit 0x0041. Surrogate pairs stay two units. The casts keep a signed char
    // from spreading its sign bit over the high byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                   static_cast<unsigned char>(bytes[i + 1])));
    }
    return units;
}

}  // namespace folioscope
