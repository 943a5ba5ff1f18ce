#pragma once
// What the fuzz targets run on each input, shared with the test that replays
// the saved crash inputs. Each harness drives one parser through everything
// callers do with it and checks the invariants that must hold for any input;
// a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/property_parts.hpp"
#include "core/sniff_format.hpp"
#include "core/xml.hpp"
#include "core/xml_escape.hpp"
#include "core/zip.hpp"

namespace quorvane::fuzz {

inline void require(bool condition) {
    if (!condition) std::abort();
}

inline bool inside(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

inline void tokenize_all(std::string_view text, xml::Options options) {
    xml::Tokenizer tokens(text, options);
    std::string scratch;
    for (std::size_t steps = 0;; ++steps) {
        require(steps <= text.size() + 1);  // every event consumes input
        auto event = tokens.next();
        if (!event) {
            require(!tokens.next());  // an error is final
            return;
        }
        if (event->kind == xml::EventKind::EndOfInput) return;
        require(inside(event->raw, text) && !event->raw.empty());
        switch (event->kind) {
            case xml::EventKind::EndOfInput: return;
            case xml::EventKind::StartTag:
                require(!event->name.empty());
                for (const xml::Attribute& attribute : event->attributes()) {
                    require(inside(attribute.raw_value, event->raw));
                    scratch = xml::decode_attribute_value(attribute.raw_value);
                    require(is_valid_utf8(scratch) || !is_valid_utf8(attribute.raw_value));
                }
                (void)xml::attribute_by_local_name(*event, "val");
                if (!event->self_closing && event->name.size() % 7 == 3) (void)tokens.skip_element();
                break;
            case xml::EventKind::Text:
                scratch.clear();
                (void)xml::append_unescaped(event->text, scratch);
                require(is_valid_utf8(utf8_lossy(event->text)));
                break;
            case xml::EventKind::EndTag:
            case xml::EventKind::CData: break;
        }
    }
}

inline void exercise_xml(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tokenize_all(text, {});
    tokenize_all(text, {.trim_text = true, .check_end_names = false});
    // What the writers escape must read back unchanged (minus the characters
    // that XML cannot hold, which the escapes drop).
    std::string escaped = escape_xml_text(text);
    auto back = xml::unescape(escaped);
    require(back.has_value());
    require(back->size() <= text.size());
}

// Reads every entry of an archive with the raw reader, writes what it read
// into a new archive and checks that it reads back the same.
inline void round_trip_archive(Bytes bytes) {
    auto archive = zip::Reader::open(bytes);
    if (!archive) return;
    zip::Writer writer;
    std::vector<std::pair<std::string, ByteBuffer>> kept;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        const zip::Entry& entry = archive->entry(i);
        auto data = archive->read(i);
        if (!data) continue;
        require(data->size() <= entry.uncompressed_size);
        if (writer.add(entry.name, *data)) kept.emplace_back(std::string(entry.name), std::move(*data));
    }
    auto written = std::move(writer).finish();
    require(written.has_value());
    auto reread = zip::Reader::open(*written);
    require(reread.has_value() && reread->size() == kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        auto data = reread->read(i);
        require(data.has_value() && reread->entry(i).name == kept[i].first && *data == kept[i].second);
    }
}

inline void exercise_package(Bytes bytes) {
    (void)sniff_format(bytes);
    auto package = open_package(bytes);
    if (!package) {
        require(!package_error_text(package.error()).empty());
        return;
    }
    for (std::size_t i = 0; i < package->archive.size(); ++i) {
        const std::string name(package->archive.entry(i).name);
        (void)has_part(*package, name);
        auto text = read_part_text(*package, name);
        if (text && *text) require(is_valid_utf8(**text));
        (void)read_part_bytes(*package, name);
        if (auto relationships = read_relationships(*package, name)) {
            for (const Relationship& relationship : *relationships) (void)resolve_target(name, relationship);
            (void)relationships_by_id(*relationships, name);
        }
        (void)read_properties_part(*package, name);
    }
    (void)read_relationships(*package, "");
    (void)list_parts_with_prefix(*package, "word/header");
    require(package->bytes_read <= 268435456u + 67108864u);
}

inline void exercise_zip(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    exercise_package(bytes);
    round_trip_archive(bytes);
}

}  // namespace quorvane::fuzz
