// The object table: cross-reference lookup, object streams decoded once and
// kept within their cap, the strict parse of each object, and the lookup
// indexes of large containers. Compiled as C++17 (see reader_library.hpp).
#include "object_table.hpp"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <limits>
#include <utility>

#include "capped_sink.hpp"
#include "core/limits.hpp"
#include "plain_flate_stream.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

// Containers up to this many entries are searched in place; larger ones get
// an index on their first lookup.
constexpr std::uint32_t indexed_from = 16;

std::optional<std::size_t> non_negative(QPDFObjectHandle value) {
    if (!value.isInteger() || value.getIntValue() < 0) return std::nullopt;
    return static_cast<std::size_t>(value.getIntValue());
}

std::string_view key_text(const ParsedObject& parsed, std::uint32_t key) { return parsed.text_of(parsed.values[key]); }

}  // namespace

ObjectTable::ObjectTable(QPDF& qpdf, std::string_view file, ObjectValueBudget& budget,
                         const std::map<QPDFObjGen, QPDFXRefEntry>* xref)
    : qpdf_(qpdf), file_(file), budget_(budget), xref_(xref) {
    if (xref_ == nullptr) {
        own_xref_ = qpdf_.getXRefTable();
        xref_ = &own_xref_;
    }
}

std::optional<ObjectTable::Location> ObjectTable::location_of(ObjectId id) const {
    const auto found = xref_->find(QPDFObjGen(static_cast<int>(id.number), id.generation));
    if (found == xref_->end()) return std::nullopt;
    const QPDFXRefEntry& entry = found->second;
    if (entry.getType() == 1 && entry.getOffset() >= 0) {
        return Location{false, static_cast<std::uint64_t>(entry.getOffset())};
    }
    if (entry.getType() == 2 && entry.getObjStreamNumber() > 0) {
        return Location{true, static_cast<std::uint64_t>(entry.getObjStreamNumber())};
    }
    return std::nullopt;
}

ObjectTable::Resolved ObjectTable::resolve(ObjectId id) {
    auto [slot, inserted] = slots_.try_emplace(id);
    if (inserted) {
        std::optional<ParsedObject> parsed = parse(id, qpdf_.anyWarnings());
        if (parsed) {
            // Kept while the document lives: no room for values to come.
            parsed->values.shrink_to_fit();
            parsed->text.shrink_to_fit();
            slot->second.entry = std::make_unique<TableEntry>(TableEntry{id, this, std::move(*parsed)});
        } else {
            try {
                slot->second.library = qpdf_.getObject(static_cast<int>(id.number), id.generation);
            } catch (...) {
                slot->second.library = QPDFObjectHandle();
            }
        }
    }
    const Slot& found = slot->second;
    if (found.entry) return Resolved{found.entry.get(), nullptr};
    return Resolved{nullptr, found.library.isInitialized() ? &found.library : nullptr};
}

// Once the library has warned, it may have rebuilt its table: an object
// not read yet is read through it, but for a member of an object stream the
// table has opened, which the library would have read with the stream.
std::optional<ParsedObject> ObjectTable::parse(ObjectId id, bool warned) {
    if (id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
    const std::optional<Location> location = location_of(id);
    if (!location) return std::nullopt;
    if (location->in_stream) {
        const auto stream = static_cast<std::uint32_t>(location->offset);
        if (warned && streams_.count(stream) == 0) return std::nullopt;
        return parse_member(id, stream);
    }
    if (warned || location->offset >= file_.size()) return std::nullopt;
    try {
        // Charged as the library's move to the object charges it.
        budget_.on_move(location->offset);
    } catch (...) {
        // Refused by the budget: the library reads it as it does then.
        return std::nullopt;
    }
    return parse_indirect_object(file_, static_cast<std::size_t>(location->offset), id);
}

std::optional<ParsedObject> ObjectTable::parse_member(ObjectId id, std::uint32_t stream_number) {
    if (!may_be_member(id, stream_number)) return std::nullopt;
    const ObjectStream& stream = object_stream(stream_number);
    if (!stream.usable) return std::nullopt;
    const auto member = member_bytes_in(*stream.data, stream.members, id.number);
    if (!member) return std::nullopt;
    return parse_stream_member(member->data, member->start);
}

const ObjectTable::ObjectStream& ObjectTable::object_stream(std::uint32_t number) {
    const auto [entry, inserted] = streams_.try_emplace(number);
    if (inserted) {
        try {
            entry->second.usable = load_object_stream(number, entry->second);
        } catch (...) {
            // Refused by the budget or damaged: its members are left to the
            // library.
            entry->second = ObjectStream{};
        }
    }
    return entry->second;
}

// The stream is opened and its data read through the library, which moves
// to it as it does to parse the members itself: the value budget charges
// the stream and its members there.
bool ObjectTable::load_object_stream(std::uint32_t number, ObjectStream& stream) {
    if (kept_bytes_ >= limits::pdf_parsed_object_stream_bytes) return false;
    QPDFObjectHandle object = qpdf_.getObject(static_cast<int>(number), 0);
    if (!object.isStream()) return false;
    QPDFObjectHandle dictionary = object.getDict();
    const std::optional<std::size_t> count = non_negative(dictionary.getKey("/N"));
    const std::optional<std::size_t> first = non_negative(dictionary.getKey("/First"));
    if (!dictionary.getKey("/Type").isNameAndEquals("/ObjStm") || !count || !first) return false;
    const std::size_t cap = limits::pdf_parsed_object_stream_bytes - kept_bytes_;
    std::string data;
    std::string stored;
    if (plain_flate_stored_bytes(object, stored)) {
        if (!decompressor_) decompressor_.reset(libdeflate_alloc_decompressor());
        if (!decompressor_ || inflate_zlib(*decompressor_, stored, cap, data) != InflateOutcome::Inflated) return false;
    } else {
        CappedSink sink(data, cap);
        bool filtered = false;
        if (!object.pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, true, false) || !filtered ||
            sink.exceeded()) {
            return false;
        }
    }
    std::optional<ObjectStreamOffsets> members = parse_object_stream_header(data, *count, *first);
    if (!members) return false;
    fit_to_size(data);
    kept_bytes_ += data.size();
    stream.data = std::make_shared<const std::string>(std::move(data));
    stream.members = std::move(*members);
    return true;
}

std::vector<std::uint32_t> ObjectTable::build_key_index(const TableEntry& entry, std::uint32_t dictionary) const {
    const ParsedObject& parsed = entry.parsed;
    std::vector<std::uint32_t> keys;
    keys.reserve(parsed.values[dictionary].count);
    for (std::uint32_t key = dictionary + 1; key < parsed.values[dictionary].end;
         key = parsed.values[parsed.values[key].end].end) {
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(),
              [&](std::uint32_t a, std::uint32_t b) { return key_text(parsed, a) < key_text(parsed, b); });
    return keys;
}

const std::vector<std::uint32_t>& ObjectTable::sorted_keys(const TableEntry& entry, std::uint32_t dictionary) {
    auto& by_container = key_indexes_[&entry];
    const auto [found, inserted] = by_container.try_emplace(dictionary);
    if (inserted) found->second = build_key_index(entry, dictionary);
    return found->second;
}

std::optional<std::uint32_t> ObjectTable::find(const TableEntry& entry, std::uint32_t dictionary, std::string_view key) {
    const ParsedObject& parsed = entry.parsed;
    if (parsed.values[dictionary].count < indexed_from) return parsed.find(dictionary, key);
    const std::vector<std::uint32_t>& keys = sorted_keys(entry, dictionary);
    const auto found = std::lower_bound(keys.begin(), keys.end(), key, [&](std::uint32_t at, std::string_view wanted) {
        return key_text(parsed, at) < wanted;
    });
    if (found == keys.end() || key_text(parsed, *found) != key) return std::nullopt;
    return *found + 1;
}

std::optional<std::uint32_t> ObjectTable::item(const TableEntry& entry, std::uint32_t array, std::size_t item) {
    const ParsedObject& parsed = entry.parsed;
    const ParsedValue& container = parsed.values[array];
    if (item >= container.count) return std::nullopt;
    if (container.count < indexed_from) {
        std::uint32_t at = array + 1;
        for (std::size_t skipped = 0; skipped < item; ++skipped) at = parsed.values[at].end;
        return at;
    }
    auto& by_container = item_indexes_[&entry];
    const auto [found, inserted] = by_container.try_emplace(array);
    if (inserted) {
        found->second.reserve(container.count);
        for (std::uint32_t at = array + 1; at < container.end; at = parsed.values[at].end) found->second.push_back(at);
    }
    return found->second[item];
}

}  // namespace folioscope::detail
