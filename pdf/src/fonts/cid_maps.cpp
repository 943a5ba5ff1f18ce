/*
 * Builds the maps that turn a composite font's codes into text, by two routes.
 * refine_identity_tounicode hands back a given ToUnicode map and, under an Identity encoding, may
 * add a second reading of it, by glyph or by renumbered codes. build_cid_unicode_map goes from
 * code to CID through the font's Encoding, and from CID to text through the collection that the
 * descendant font's Ordering names. CollectionMaps holds loaded maps and CMaps under one byte
 * budget; the maps built from them share their ownership.
 */
#include "fonts/cid_maps.hpp"

#include <algorithm>
#include <limits>

#include "core/utf8.hpp"
#include "last_writer_fill.hpp"
#include "cmap/bcmap_code_cids.hpp"
#include "cmap/text_cmap.hpp"
#include "fonts/pdf_values.hpp"

namespace folioscope {

namespace {

constexpr std::uint32_t code_count = 65536;

struct CodeBounds {
  std::uint16_t smallest;
  std::uint16_t largest;
};

std::optional<CodeBounds> code_bounds(const ToUnicodeMap& map) {
  std::optional<CodeBounds> bounds;
  auto widen = [&](std::uint16_t low, std::uint16_t high) {
    if (!bounds) {
      bounds = CodeBounds{low, high};
    } else {
      bounds->smallest = std::min(bounds->smallest, low);
      bounds->largest = std::max(bounds->largest, high);
    }
  };
  for (const CodeRange& range : map.ranges) widen(range.first_code, range.last_code);
  map.chars.for_each([&](std::uint16_t code, std::string_view) { widen(code, code); });
  return bounds;
}

// The codes of a range whose code points (first_code_point + offset, in
// 32-bit arithmetic) are Unicode scalar values: at most four intervals, as
// the code points may wrap once past 2^32 and must avoid the surrogates and
// stay below U+110000.
void add_valid_code_intervals(const CodeRange& range, std::vector<fonts_detail::CodeInterval>& intervals,
                              std::vector<std::int64_t>& shifts) {
  if (range.first_code > range.last_code) return;
  const std::int64_t count = std::int64_t{range.last_code} - range.first_code + 1;
  const std::int64_t start = range.first_code_point;
  constexpr std::pair<std::int64_t, std::int64_t> scalar_values[] = {{0, 0xD7FF}, {0xE000, 0x10FFFF}};
  // The second pass takes the offsets that run past 2^32. Codes 5 to 8 starting at 0xFFFFFFFE give
  // nothing on the first pass; on the second, offsets 2 and 3 remain, so codes 7 and 8 get U+0000
  // and U+0001 with a shift of -7.
  for (std::int64_t wrap : {std::int64_t{0}, std::int64_t{1} << 32}) {
    for (auto [low, high] : scalar_values) {
      // Offset k gives the code point start + k - wrap.
      const std::int64_t first = std::max<std::int64_t>(0, low - start + wrap);
      // Codes 0x10 to 0x13 starting at U+D7FE keep offsets 0 and 1 only: 0x12 and 0x13 would fall
      // on surrogates and get no interval.
      const std::int64_t last = std::min<std::int64_t>(count - 1, high - start + wrap);
      if (first > last) continue;
      // Both vectors must grow together, since `renumbered` uses an interval's index to find its
      // shift.
      intervals.push_back({static_cast<std::uint32_t>(range.first_code + first),
                           static_cast<std::uint32_t>(range.first_code + last)});
      shifts.push_back(start - wrap - range.first_code);  // code point = code + shift
    }
  }
}

// The ToUnicode map with every range expanded into single codes (later
// ranges in the list replace earlier ones, single entries replace ranges),
// its codes renumbered 1, 2, 3, ... in ascending order.
ToUnicodeMap renumbered(const ToUnicodeMap& map) {
  std::vector<fonts_detail::CodeInterval> intervals;
  std::vector<std::int64_t> shifts;
  for (const CodeRange& range : map.ranges) add_valid_code_intervals(range, intervals, shifts);
  // Not a Unicode scalar value, so no code point from a range can equal it.
  constexpr char32_t absent = 0xFFFFFFFF;
  std::vector<char32_t> from_ranges(code_count, absent);
  fonts_detail::fill_last_writer_wins(intervals, code_count, [&](std::uint32_t code, std::size_t index) {
    from_ranges[code] = static_cast<char32_t>(std::int64_t{code} + shifts[index]);
  });
  ToUnicodeMap result;
  result.code_width = map.code_width;
  std::uint32_t number = 1;
  std::string text;
  // Numbers stop at 65535, so the casts below cannot wrap to 0. Codes 5, 9 and 12 become 1, 2 and
  // 3, whatever the gaps between them.
  for (std::uint32_t code = 0; code < code_count && number < code_count; ++code) {
    if (auto single = map.chars.find(static_cast<std::uint16_t>(code))) {
      result.chars.set(static_cast<std::uint16_t>(number++), *single);
    } else if (from_ranges[code] != absent) {
      text.clear();
      quorvane::append_utf8(text, from_ranges[code]);
      result.chars.set(static_cast<std::uint16_t>(number++), text);
    }
  }
  return result;
}

// W's first element, when it is an integer (directly or by reference): its
// low 16 bits.
std::optional<std::uint16_t> first_w_cid(const Object& descendant) {
  const Object w = descendant.get("W");
  if (!w.is_array() || w.size() == 0) return std::nullopt;
  const Object first = w.at(0);
  if (!first.is_integer()) return std::nullopt;
  return static_cast<std::uint16_t>(*first.as_integer());
}

// Gives a second reading only when the map's codes all lie above 2. The descendant's CIDToGIDMap
// is tried first, with the ToUnicode codes taken as glyph numbers; if there is no such stream, or
// no CID's glyph has a text, the renumbering below is considered.
std::optional<ToUnicodeMap> alternative_map(const ToUnicodeMap& map, const Object& font, const Document& document) {
  if (!fonts_detail::is_identity_encoding(font.get("Encoding"))) return std::nullopt;
  const auto bounds = code_bounds(map);
  if (!bounds || bounds->smallest <= 2) return std::nullopt;
  const auto descendant = first_descendant_font(font, document);
  if (!descendant) return std::nullopt;
  if (auto cid_to_gid = read_cid_to_gid_map(*descendant, document)) {
    if (auto remapped = remap_through_cid_to_gid(map, *cid_to_gid)) return remapped;
  }
  // CIDs numbered from 1 (the W array starts at CID 2 or below and does not
  // reach the largest ToUnicode code): the ToUnicode codes are read in order.
  const auto first_cid = first_w_cid(*descendant);
  if (!first_cid || *first_cid > 2) return std::nullopt;
  if (w_array_covers(*descendant, document, bounds->largest)) return std::nullopt;
  return renumbered(map);
}

// Codes to CIDs from the font's Encoding: none for Identity (each code is
// its CID), a predefined CMap by name, or an embedded CMap stream.
struct CidSource {
  bool identity = false;
  std::shared_ptr<const CidCMap> cmap;  // null for Identity
};

std::shared_ptr<const CidCMap> shared_cmap(std::optional<CidCMap> cmap) {
  if (!cmap) return nullptr;
  return std::make_shared<const CidCMap>(std::move(*cmap));
}

// Embedded CMaps are parsed at each call, while predefined ones are asked of `collections`, which
// may hold them already. A CMap that cannot be had gives none, not a fallback to Identity, and so
// does an Encoding that is neither a name nor a stream.
std::optional<CidSource> cid_source(const Object& font, const Document& document, const BcmapsDir& bcmaps,
                                    CollectionMaps& collections) {
  const Object encoding = font.get("Encoding");
  if (fonts_detail::is_identity_encoding(encoding)) return CidSource{true, nullptr};
  if (auto name = fonts_detail::direct_name(encoding)) {
    auto cmap = collections.predefined_cmap(quorvane::utf8_lossy(*name), bcmaps);
    if (!cmap) return std::nullopt;
    return CidSource{false, std::move(cmap)};
  }
  if (encoding.is_stream()) {
    const auto content = fonts_detail::decoded(document, encoding);
    if (!content) return std::nullopt;
    auto cmap = shared_cmap(parse_cid_cmap(*content));
    if (!cmap) return std::nullopt;
    return CidSource{false, std::move(cmap)};
  }
  return std::nullopt;
}

// The collection's text for the font's codes, looked up code by code as text
// is shown. A CMap none of whose codes has a text gives no map.
std::optional<ToUnicodeMap> through_collection(const CidSource& source,
                                               std::shared_ptr<const ToUnicodeMap> collection) {
  if (source.identity) return read_through_collection(std::move(collection));
  ToUnicodeMap result;
  auto through = std::make_shared<const CodesThroughCids>(CodesThroughCids{source.cmap, std::move(collection)});
  if (!any_code_through_cids(*through)) return std::nullopt;
  // The codes read are the CMap's, so its width counts here and not the collection's.
  result.code_width = source.cmap->code_width;
  result.through_cids = std::move(through);
  return result;
}

}  // namespace

std::optional<Object> first_descendant_font(const Object& font, const Document&) {
  const Object descendants = font.get("DescendantFonts");
  if (!descendants.is_array() || descendants.size() == 0) return std::nullopt;
  Object first = descendants.at(0);
  if (!first.is_dictionary()) return std::nullopt;
  return first;
}

std::optional<std::string> cid_system_ordering(const Object& font) {
  const Object info = font.get("CIDSystemInfo");
  if (!info.is_dictionary()) return std::nullopt;
  const auto ordering = info.get("Ordering").as_string();
  if (!ordering) return std::nullopt;
  return quorvane::utf8_lossy(*ordering);
}

// Entry i is the glyph of CID i, stored as two bytes, high byte first: 0x01 0x2C gives 300. An odd
// last byte is dropped, and fewer than two bytes give none.
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_map(const Object& descendant, const Document& document) {
  const Object stream = descendant.get("CIDToGIDMap");
  if (!stream.is_stream()) return std::nullopt;
  const auto content = fonts_detail::decoded(document, stream);
  if (!content || content->size() < 2) return std::nullopt;
  std::vector<std::uint16_t> glyphs(content->size() / 2);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = static_cast<std::uint16_t>(static_cast<unsigned char>((*content)[2 * i]) << 8 |
                                           static_cast<unsigned char>((*content)[2 * i + 1]));
  }
  return glyphs;
}

// Turns a map by glyph into a map by CID: when CID 3 selects glyph 40 and glyph 40 reads "A", code
// 3 gets "A". CIDs that share a glyph each get its text; those whose glyph has none are left out.
std::optional<ToUnicodeMap> remap_through_cid_to_gid(const ToUnicodeMap& by_glyph,
                                                     const std::vector<std::uint16_t>& cid_to_gid) {
  ToUnicodeMap result;
  const std::size_t cids = std::min<std::size_t>(cid_to_gid.size(), code_count);
  for (std::size_t cid = 0; cid < cids; ++cid) {
    if (auto text = lookup_unicode(by_glyph, cid_to_gid[cid])) result.chars.set(static_cast<std::uint16_t>(cid), text->text());
  }
  if (result.chars.empty()) return std::nullopt;
  result.code_width = 2;
  return result;
}

// Walks W's two kinds of entry: a first CID with an array of widths, or a first and last CID with
// one width. In [1 [500 600] 10 20 700], CID 2 is found in the first entry (1 to 2) and 15 in the
// second (10 to 20); 5 is in neither. A malformed entry ends the walk with false, whatever follows
// it.
bool w_array_covers(const Object& descendant, const Document&, std::uint16_t code) {
  const Object w = descendant.get("W");
  if (!w.is_array()) return false;
  const std::size_t size = w.size();
  const std::int64_t target = code;
  std::size_t position = 0;
  while (position < size) {
    const Object start = w.at(position);
    if (!start.is_integer() || position + 1 >= size) return false;
    const std::int64_t first = *start.as_integer();
    const Object next = w.at(position + 1);
    if (next.is_array()) {
      const auto count = static_cast<std::int64_t>(next.size());
      if (first <= target && target <= first + count - 1) return true;
      position += 2;
    } else {
      if (!next.is_integer()) return false;
      if (first <= target && target <= *next.as_integer()) return true;
      position += 3;
    }
  }
  return false;
}

std::pair<ToUnicodeMap, std::optional<ToUnicodeMap>> refine_identity_tounicode(ToUnicodeMap map, const Object& font,
                                                                              const Document& document) {
  // Has to be worked out before the map is moved into the result.
  auto alternative = alternative_map(map, font, document);
  return {std::move(map), std::move(alternative)};
}

// The key holds what build_cid_unicode_map reads from the font: Identity or the CMap's name, and
// the ordering. An embedded CMap has no name to stand for it here, so such a font gets no key.
std::optional<CidMapKey> cid_map_key(const Object& font, const Document& document) {
  const Object encoding = font.get("Encoding");
  CidMapKey key;
  key.identity = fonts_detail::is_identity_encoding(encoding);
  if (!key.identity) {
    const auto name = fonts_detail::direct_name(encoding);
    if (!name) return std::nullopt;
    key.cmap_name = quorvane::utf8_lossy(*name);
  }
  const auto descendant = first_descendant_font(font, document);
  if (!descendant) return std::nullopt;
  auto ordering = cid_system_ordering(*descendant);
  if (!ordering) return std::nullopt;
  key.ordering = std::move(*ordering);
  return key;
}

// A failed load is held as a null pointer, so it is not tried again while the entry is there. A
// map that does not fit the budget is still returned, but the next call loads it anew.
std::shared_ptr<const ToUnicodeMap> CollectionMaps::get(std::string_view ordering, const BcmapsDir& bcmaps) {
  if (auto found = maps_.find(ordering); found != maps_.end()) return found->second;
  std::shared_ptr<const ToUnicodeMap> map;
  if (auto loaded = load_ucs2_bcmap_on_demand(ordering, bcmaps)) map = std::make_shared<const ToUnicodeMap>(std::move(*loaded));
  // The charge covers the name and a flat 64 as well as the map, so failures count too: "Japan1"
  // without a map costs 70.
  if (keeps(ordering.size() + 64 + (map ? held_bytes(*map) : 0))) maps_.emplace(std::string(ordering), map);
  return map;
}

// Takes just four orderings, where `get` tries whatever name it is given. Korea1 is built without
// `bcmaps` and held in a slot of its own.
std::shared_ptr<const ToUnicodeMap> CollectionMaps::by_ordering(std::string_view ordering, const BcmapsDir& bcmaps) {
  if (ordering == "GB1" || ordering == "CNS1" || ordering == "Japan1") return get(ordering, bcmaps);
  if (ordering != "Korea1") return nullptr;
  if (builtin_korea1_) return builtin_korea1_;
  auto map = std::make_shared<const ToUnicodeMap>(korea1_ucs2_map());
  if (keeps(held_bytes(*map))) builtin_korea1_ = map;
  return map;
}

// Holds failures as null in the same way as `get`, and draws on the same budget.
std::shared_ptr<const CidCMap> CollectionMaps::predefined_cmap(std::string_view name, const BcmapsDir& bcmaps) {
  if (auto found = cmaps_.find(name); found != cmaps_.end()) return found->second;
  auto cmap = shared_cmap(load_cid_bcmap_on_demand(name, bcmaps));
  const std::size_t bytes = sizeof(CidCMap) + name.size() + 64 +
                            (cmap ? held_cid_bytes(*cmap) + cmap->codespace.capacity() * sizeof(CodespaceRange) : 0);
  if (keeps(bytes)) cmaps_.emplace(std::string(name), cmap);
  return cmap;
}

// Charges the bytes when they fit, so call it once per item, right before storing. With a cap of
// 100 and 70 held, 30 fits, while 31 is refused and leaves the total as it was.
bool CollectionMaps::keeps(std::size_t bytes) {
  if (bytes_ + bytes > byte_cap_) return false;
  bytes_ += bytes;
  return true;
}

// `collection` must not be null. Its fields are read before the pointer is moved, and the null
// CMap means that each code is its own CID.
ToUnicodeMap read_through_collection(std::shared_ptr<const ToUnicodeMap> collection) {
  ToUnicodeMap result;
  result.code_width = collection->code_width;
  result.codes_are_unicode = collection->codes_are_unicode;
  result.through_cids = std::make_shared<const CodesThroughCids>(CodesThroughCids{nullptr, std::move(collection)});
  return result;
}

std::optional<ToUnicodeMap> ordering_ucs2_map(std::string_view ordering, const BcmapsDir& bcmaps,
                                              CollectionMaps& collections) {
  auto collection = collections.by_ordering(ordering, bcmaps);
  if (!collection) return std::nullopt;
  return read_through_collection(std::move(collection));
}

std::optional<ToUnicodeMap> build_cid_unicode_map(const Object& font, const Document& document,
                                                  const BcmapsDir& bcmaps) {
  // Nothing is kept for a later call, yet the result outlives this object because it shares
  // ownership of the collection it reads.
  CollectionMaps unkept(0);
  return build_cid_unicode_map(font, document, bcmaps, unkept);
}

std::optional<ToUnicodeMap> build_cid_unicode_map(const Object& font, const Document& document,
                                                  const BcmapsDir& bcmaps, CollectionMaps& collections) {
  auto source = cid_source(font, document, bcmaps, collections);
  if (!source) return std::nullopt;
  const auto descendant = first_descendant_font(font, document);
  if (!descendant) return std::nullopt;
  const auto ordering = cid_system_ordering(*descendant);
  if (!ordering) return std::nullopt;
  const std::shared_ptr<const ToUnicodeMap> collection = collections.get(*ordering, bcmaps);
  if (!collection) return std::nullopt;
  return through_collection(*source, collection);
}

}  // namespace folioscope
