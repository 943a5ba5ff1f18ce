// Charging the objects the PDF library parses against the document's value
// budget, object streams with their members.
#include "object_value_budget.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/limits.hpp"
#include "core/unicode_text.hpp"
#include "object_value_count.hpp"
#include "pdf_bytes.hpp"
#include "reader/object_parser.hpp"
#include "stream_layout.hpp"
#include "zlib_inflate.hpp"

namespace folioscope::detail {
namespace {

namespace limits = quorvane::limits;

// Whether the stream names the Crypt filter (alone or in an array).
bool names_crypt_filter(const ParsedObject& dictionary) {
    const std::optional<std::uint32_t> filter = dictionary.find(0, "Filter");
    if (!filter) return false;
    const ParsedValue& value = dictionary.values[*filter];
    for (std::uint32_t index = *filter; index < value.end; ++index) {
        if (is_name(dictionary, index, "Crypt")) return true;
    }
    return false;
}

// The object number and generation of an "N G obj" header.
std::pair<std::uint32_t, std::uint32_t> header_numbers(std::string_view file, std::size_t header) {
    std::uint64_t numbers[2] = {0, 0};
    std::size_t position = header;
    for (std::uint64_t& number : numbers) {
        position = skip_blanks_and_comments(file, position);
        for (std::size_t digits = 0; position < file.size() && file[position] >= '0' && file[position] <= '9';
             ++position, ++digits) {
            if (digits < 10) number = number * 10 + static_cast<std::uint64_t>(file[position] - '0');
        }
    }
    const auto clamp = [](std::uint64_t value) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    };
    return {clamp(numbers[0]), clamp(numbers[1])};
}

// The last place the library moves to on its way to a stream's data: it
// passes over the blanks after the "stream" keyword, as far as the first
// byte that is not white space.
std::size_t data_window_end(std::string_view file, std::size_t after_keyword) {
    std::size_t end = after_keyword;
    while (end < file.size() && is_pdf_whitespace(file[end])) ++end;
    return end;
}

// The members of an object stream as its header lists them: object number
// and offset from `first`, each number once (the last listing of a number
// wins). None when the header is not pairs of plain numbers.
std::optional<std::map<std::uint64_t, std::uint64_t>> member_offsets(std::string_view data, std::size_t count) {
    std::map<std::uint64_t, std::uint64_t> members;
    std::size_t position = 0;
    const auto read_number = [&]() -> std::optional<std::uint64_t> {
        position = skip_blanks_and_comments(data, position);
        std::uint64_t value = 0;
        const std::size_t start = position;
        while (position < data.size() && data[position] >= '0' && data[position] <= '9' && position - start < 18) {
            value = value * 10 + static_cast<std::uint64_t>(data[position++] - '0');
        }
        if (position == start) return std::nullopt;
        return value;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::uint64_t> number = read_number();
        const std::optional<std::uint64_t> offset = read_number();
        if (!number || !offset) return std::nullopt;
        members[*number] = *offset;
    }
    return members;
}

// Whether a move to `position` may land in the data window of a stream (see
// data_window_end): such a move follows the "stream" keyword or one of the
// blanks after it.
bool may_be_in_data_window(std::string_view file, std::size_t position) {
    if (position == 0) return false;
    const char before = file[position - 1];
    return before == 'm' || is_pdf_whitespace(before);
}

}  // namespace

std::string object_values_message(std::uint64_t values) {
    return "objects too large: " + std::to_string(values) + " values (the limit is " +
           std::to_string(limits::pdf_document_object_values) + " values)";
}

void ObjectValueBudget::on_move(std::uint64_t position) {
    if (position >= file_.size()) return;
    const auto from = static_cast<std::size_t>(position);
    if (!members_paused_ && !object_streams_.empty() && may_be_in_data_window(file_, from)) {
        if (ObjectStream* stream = object_stream_at(from)) charge_members(*stream);
    }
    std::size_t header = 0;
    if (from >= run_start_ && from < run_end_) {
        header = run_end_;
    } else {
        header = skip_blanks_and_comments(file_, from);
        run_start_ = from;
        run_end_ = header;
    }
    // An object header starts with a digit, and only headers are charged: a
    // move to any other token (most moves, as the library reads on inside
    // an object) has nothing to look up.
    if (header >= file_.size() || !quorvane::is_ascii_digit(static_cast<unsigned char>(file_[header]))) return;
    // The library reads on inside an object by moves back and forth around
    // its tokens: a number found to start no header is not read again at once.
    if (header == no_header_at_) return;
    if (const auto charged = charged_.find(header); charged != charged_.end()) {
        // An object refused once stays refused: the library may try it again
        // (after rebuilding its table, say).
        if (!charged->second) throw ObjectValuesExceeded{values_};
        return;
    }
    charge_object(header);
}

void ObjectValueBudget::charge_object(std::size_t header) {
    const std::optional<std::size_t> body = object_body_after_header(file_, header);
    if (!body) {
        no_header_at_ = header;
        return;
    }
    const ValueCount counted = count_value(file_, *body, remaining());
    const bool admitted = !exceeded_ && counted.values <= remaining();
    charged_.emplace(header, admitted);
    // Every stream is a possible object stream: the library reads one as
    // such whatever its /Type, once the cross-reference table lists members
    // in it.
    if (counted.stream && counted.values <= remaining()) {
        const auto [number, generation] = header_numbers(file_, header);
        object_streams_.emplace(counted.end,
                                ObjectStream{counted.start, number, generation, stream_data_start(file_, counted.end),
                                             data_window_end(file_, counted.end), Charge::Pending});
    }
    add(counted.values);
}

// The values of an object stream's members, each counted from its offset as
// the library reads it; none for any other stream (one without both /N and
// /First). Its /N and /First must be plain integers, or it is refused. Its stored data is
// decrypted as the library decrypts it. Data this reader cannot decode (other
// filters, a crypt filter of its own, an unknown method) cannot be counted,
// while the library may build a value of every few bytes of it: it is charged
// a value a byte of the decoded-size cap, which refuses the document.
// The library parses the members of an object stream (every one of them)
// right after it moves to the stream's data, to decode it; and it moves
// there once as it parses the stream object itself. So the members are
// charged at the first move to the data, unless a reader that parses the
// members on its own has paused their charging.
std::uint64_t ObjectValueBudget::object_stream_values(const ObjectStream& stream, std::uint64_t cap) const {
    const std::optional<ParsedObject> dictionary = parse_stream_member(file_, stream.dictionary);
    if (!dictionary || dictionary->values.empty() || dictionary->values[0].kind != ParsedKind::Dictionary) {
        return may_name_first(stream) ? limits::pdf_stream_decoded_bytes : 0;
    }
    if (!dictionary->find(0, "N") || !dictionary->find(0, "First")) return 0;
    const std::optional<std::int64_t> count = direct_integer(*dictionary, "N");
    const std::optional<std::int64_t> first = direct_integer(*dictionary, "First");
    if (!count || !first || *count < 0 || *first < 0) return limits::pdf_stream_decoded_bytes;
    const std::optional<bool> flate = flate_or_plain(*dictionary);
    const std::string_view stored = stored_data(file_, *dictionary, stream.data);
    std::string decrypted;
    const StreamDecryption::Outcome decryption = decryption_.decrypt(
        stream.number, stream.generation, stored, names_crypt_filter(*dictionary), decrypted);
    if (!flate || decryption == StreamDecryption::Outcome::Unknown) return limits::pdf_stream_decoded_bytes;
    const std::string_view data =
        decryption == StreamDecryption::Outcome::Decrypted ? std::string_view(decrypted) : stored;
    std::shared_ptr<const std::string> inflated;
    if (*flate) {
        Decompressor decompressor(libdeflate_alloc_decompressor());
        if (!decompressor) return 0;
        std::string out;
        const InflateOutcome outcome = inflate_zlib(*decompressor, data, limits::pdf_stream_decoded_bytes, out);
        // Data past the cap would make the library build a value of every
        // few bytes of it: it is charged a value a byte.
        if (outcome == InflateOutcome::OverCap) return limits::pdf_stream_decoded_bytes;
        if (outcome != InflateOutcome::Inflated) return 0;
        inflated = std::make_shared<const std::string>(std::move(out));
        // Stored bytes of an unencrypted stream are the file's own.
        if (decryption == StreamDecryption::Outcome::NotEncrypted) inflated_.keep(stream.number, data, inflated);
    }
    const std::string_view members_data = *flate ? std::string_view(*inflated) : data;
    const auto header_size = static_cast<std::uint64_t>(*first);
    if (header_size > members_data.size()) return 0;
    const auto members = member_offsets(members_data.substr(0, static_cast<std::size_t>(header_size)),
                                        static_cast<std::size_t>(std::min<std::int64_t>(*count, 1 << 24)));
    if (!members) return 0;
    std::uint64_t values = 0;
    std::map<std::uint64_t, std::uint64_t> counted_at;  // values of a member offset listed more than once
    for (const auto& [number, offset] : *members) {
        static_cast<void>(number);
        const std::uint64_t start = header_size + offset;
        if (start >= members_data.size() || values > cap) continue;
        auto known = counted_at.find(start);
        if (known == counted_at.end()) {
            const std::uint64_t member = count_value(members_data, static_cast<std::size_t>(start), cap - values).values;
            known = counted_at.emplace(start, member).first;
        }
        values += known->second;
    }
    return values;
}

// Whether a stream dictionary that the strict parser declines may hold the
// /First key of an object stream: the key written plainly, or any name
// escape, which could spell it.
bool ObjectValueBudget::may_name_first(const ObjectStream& stream) const {
    const std::size_t end = std::max(stream.dictionary, std::min(stream.data, file_.size()));
    const std::string_view dictionary = file_.substr(stream.dictionary, end - stream.dictionary);
    return dictionary.find("First") != std::string_view::npos || dictionary.find('#') != std::string_view::npos;
}

ObjectValueBudget::ObjectStream* ObjectValueBudget::object_stream_at(std::size_t position) {
    auto after = object_streams_.upper_bound(position);
    if (after == object_streams_.begin()) return nullptr;
    ObjectStream& stream = std::prev(after)->second;
    return position <= stream.data_window_end ? &stream : nullptr;
}

void ObjectValueBudget::charge_members(ObjectStream& stream) {
    if (stream.charge == Charge::Pending) {
        const std::uint64_t members = object_stream_values(stream, remaining());
        stream.charge = !exceeded_ && members <= remaining() ? Charge::Admitted : Charge::Refused;
        add(members);
    } else if (stream.charge == Charge::Refused) {
        throw ObjectValuesExceeded{values_};
    }
}

void ObjectValueBudget::add(std::uint64_t values) {
    values_ = std::min(values_ + values, std::numeric_limits<std::uint64_t>::max() / 2);
    if (values_ > limits::pdf_document_object_values) {
        exceeded_ = true;
        throw ObjectValuesExceeded{values_};
    }
}

std::uint64_t ObjectValueBudget::remaining() const {
    return limits::pdf_document_object_values - std::min(values_, limits::pdf_document_object_values);
}

}  // namespace folioscope::detail
