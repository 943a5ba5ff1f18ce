#include "fonts/unicode_cmap_probe.hpp"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fonts/font_program.hpp"

namespace folioscope {

namespace {

std::uint32_t read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8 |
         static_cast<unsigned char>(bytes[at + 1]);
}

std::uint32_t read32(std::string_view bytes, std::size_t at) { return read16(bytes, at) << 16 | read16(bytes, at + 2); }

// The stored bytes of a program inflated on demand, as far as asked.
class ProgramPrefix {
 public:
  ProgramPrefix(std::string stored, bool compressed) : stored_(std::move(stored)), compressed_(compressed) {
    if (!compressed_ || !has_zlib_header(stored_) || stored_.size() > UINT32_MAX) return;
    // The deflate data after the zlib header, inflated raw: the checksum of
    // the whole program is never reached.
    stream_.next_in = reinterpret_cast<Bytef*>(stored_.data() + zlib_header);
    stream_.avail_in = static_cast<uInt>(stored_.size() - zlib_header);
    open_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
  }
  ~ProgramPrefix() {
    if (open_) inflateEnd(&stream_);
  }
  ProgramPrefix(const ProgramPrefix&) = delete;
  ProgramPrefix& operator=(const ProgramPrefix&) = delete;

  // The first `size` bytes, or none when the program is shorter, damaged or
  // they lie past the probe's reach.
  std::optional<std::string_view> first(std::size_t size) {
    if (size > unicode_cmap_probe_bytes) return std::nullopt;
    if (!compressed_) {
      if (size > stored_.size()) return std::nullopt;
      return std::string_view(stored_).substr(0, size);
    }
    while (out_.size() < size && open_) inflate_more(size);
    if (out_.size() < size) return std::nullopt;
    return std::string_view(out_).substr(0, size);
  }

 private:
  static constexpr std::size_t zlib_header = 2;

  // A zlib header of the deflate method without a preset dictionary.
  static bool has_zlib_header(std::string_view bytes) {
    if (bytes.size() < zlib_header) return false;
    const auto method = static_cast<unsigned char>(bytes[0]);
    const auto flags = static_cast<unsigned char>(bytes[1]);
    return (method & 0x0F) == Z_DEFLATED && (method * 256 + flags) % 31 == 0 && (flags & 0x20) == 0;
  }

  // Inflates up to `size` bytes in all.
  void inflate_more(std::size_t size) {
    const std::size_t before = out_.size();
    out_.resize(size);
    stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + before);
    stream_.avail_out = static_cast<uInt>(out_.size() - before);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    out_.resize(out_.size() - stream_.avail_out);
    if ((status != Z_OK && status != Z_BUF_ERROR) || out_.size() == before) {
      inflateEnd(&stream_);
      open_ = false;
    }
  }

  std::string stored_;
  bool compressed_;
  z_stream stream_{};
  bool open_ = false;
  std::string out_;
};

// A stream whose stored bytes are the program (no filter) or zlib data of it
// (Flate alone, no predictor); none for other filters.
std::optional<bool> flate_only(const Object& program) {
  Object filter = program.get("Filter");
  Object parameters = program.get("DecodeParms");
  if (filter.is_null()) return false;
  if (filter.is_array()) {
    if (filter.size() != 1) return std::nullopt;
    filter = filter.at(0);
    if (parameters.is_array()) parameters = parameters.size() == 1 ? parameters.at(0) : Object();
  }
  if (!filter.is_name("FlateDecode")) return std::nullopt;
  if (parameters.is_dictionary()) {
    const Object predictor = parameters.get("Predictor");
    if (!predictor.is_null() && predictor.as_integer() != 1) return std::nullopt;
  } else if (!parameters.is_null()) {
    return std::nullopt;
  }
  return true;
}

// A cmap table is worth inflating to alone when it ends within the first
// quarter of the program: inflating step by step costs about twice what
// inflating the whole program at once does per byte.
constexpr std::size_t near_start_share = 4;

constexpr std::size_t sfnt_header = 12;
constexpr std::size_t table_record = 16;
constexpr std::size_t encoding_record = 8;

// The offset and length of the cmap table of an sfnt program (not a
// collection), from its table directory.
std::optional<std::pair<std::size_t, std::size_t>> cmap_location(ProgramPrefix& prefix) {
  const auto header = prefix.first(sfnt_header);
  if (!header || !has_sfnt_tag(*header) || header->starts_with("ttcf")) return std::nullopt;
  const std::size_t tables = read16(*header, 4);
  const auto directory = prefix.first(sfnt_header + tables * table_record);
  if (!directory) return std::nullopt;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = sfnt_header + i * table_record;
    if (directory->substr(at, 4) == "cmap") return std::pair{std::size_t{read32(*directory, at + 8)},
                                                               std::size_t{read32(*directory, at + 12)}};
  }
  return std::nullopt;
}

bool is_unicode_encoding(std::uint32_t platform, std::uint32_t encoding) {
  return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

// A format 4 subtable whose segments lie within it, each starting at or
// before its end.
bool sound_format4(std::string_view subtable) {
  if (subtable.size() < 14) return false;
  const std::size_t length = read16(subtable, 2);
  const std::size_t segments_x2 = read16(subtable, 6);
  if (length > subtable.size() || segments_x2 == 0 || segments_x2 % 2 != 0) return false;
  if (16 + 4 * segments_x2 > length) return false;
  for (std::size_t segment = 0; segment < segments_x2; segment += 2) {
    if (read16(subtable, 16 + segments_x2 + segment) > read16(subtable, 14 + segment)) return false;
  }
  return true;
}

// A format 12 subtable whose groups lie within it, each starting at or
// before its end.
bool sound_format12(std::string_view subtable) {
  if (subtable.size() < 16) return false;
  const std::size_t length = read32(subtable, 4);
  const std::size_t groups = read32(subtable, 12);
  if (length < 16 || length > subtable.size() || groups == 0 || groups > (length - 16) / 12) return false;
  for (std::size_t group = 0; group < groups; ++group) {
    if (read32(subtable, 16 + 12 * group) > read32(subtable, 20 + 12 * group)) return false;
  }
  return true;
}

bool has_sound_unicode_subtable(std::string_view cmap) {
  if (cmap.size() < 4) return false;
  const std::size_t records = read16(cmap, 2);
  if (4 + records * encoding_record > cmap.size()) return false;
  for (std::size_t i = 0; i < records; ++i) {
    const std::size_t at = 4 + i * encoding_record;
    if (!is_unicode_encoding(read16(cmap, at), read16(cmap, at + 2))) continue;
    const std::size_t offset = read32(cmap, at + 4);
    if (offset + 2 > cmap.size()) continue;
    const std::string_view subtable = cmap.substr(offset);
    const std::uint32_t format = read16(subtable, 0);
    if ((format == 4 && sound_format4(subtable)) || (format == 12 && sound_format12(subtable))) return true;
  }
  return false;
}

}  // namespace

bool surely_maps_unicode(const Document& document, const Object& program) {
  if (!program.is_stream()) return false;
  const auto compressed = flate_only(program);
  if (!compressed) return false;
  auto stored = document.stored_stream_data(program);
  if (!stored) return false;
  ProgramPrefix prefix(std::move(*stored), *compressed);
  const auto location = cmap_location(prefix);
  if (!location) return false;
  const std::size_t cmap_end = location->first + location->second;
  // A table far into the program is cheaper to reach by inflating the whole
  // program at once, as its reading does.
  const auto length = program.get("Length1").as_integer();
  if (*compressed && (!length || *length <= 0 || cmap_end > static_cast<std::size_t>(*length) / near_start_share)) {
    return false;
  }
  const auto through_cmap = prefix.first(cmap_end);
  return through_cmap && has_sound_unicode_subtable(through_cmap->substr(location->first));
}

}  // namespace folioscope
