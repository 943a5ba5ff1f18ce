#pragma once
// Where the single-code records of a binary CMap file lie, for the maps that
// decode a record only when one of its codes is asked for: each record's
// offset and the smallest and largest code it writes, listed under each high
// byte of a code it reaches, in file order. A record whose span meets no
// other record's holds its codes alone: what it gives them is final. Then
// the answers such a map keeps as codes are asked for.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "cmap/code_keyed_table.hpp"

namespace folioscope {

class BcmapRecordIndex {
public:
    struct Record {
        std::uint32_t offset = 0;
        std::uint16_t first_code = 0;
        std::uint16_t last_code = 0;
        bool alone = false;
    };

    // Adds a record that writes codes first_code..last_code at most; false
    // once the lists would pass their bound (real files list each record
    // under about one high byte).
    bool add(std::uint32_t offset, std::uint16_t first_code, std::uint16_t last_code) {
        const auto number = static_cast<std::uint32_t>(records_.size());
        for (unsigned page = first_code >> 8; page <= (last_code >> 8); ++page) {
            if (++entries_ > max_entries) return false;
            pages_[page].push_back(number);
        }
        records_.push_back({offset, first_code, last_code, false});
        return true;
    }

    // Marks the records alone, once every record is added: in the order of
    // their first codes, a record meets another when it starts at or before
    // the furthest last code of those before it, or the next one starts at or
    // before its own last code.
    void finish() {
        std::vector<std::uint32_t> order(records_.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return records_[a].first_code < records_[b].first_code;
        });
        int furthest = -1;
        for (std::size_t i = 0; i < order.size(); ++i) {
            Record& record = records_[order[i]];
            const bool meets_before = int{record.first_code} <= furthest;
            const bool meets_next = i + 1 < order.size() && records_[order[i + 1]].first_code <= record.last_code;
            record.alone = !meets_before && !meets_next;
            furthest = std::max(furthest, int{record.last_code});
        }
    }

    // The records (numbers, in file order) that reach the code's high byte.
    const std::vector<std::uint32_t>& candidates(std::uint16_t code) const { return pages_[code >> 8]; }
    const Record& record(std::uint32_t number) const { return records_[number]; }
    std::size_t size() const { return records_.size(); }
    const std::vector<Record>& records() const { return records_; }

    // The bytes its lists hold (beside the object itself).
    std::size_t held_bytes() const {
        std::size_t bytes = records_.capacity() * sizeof(Record);
        for (const auto& page : pages_) bytes += page.capacity() * sizeof(std::uint32_t);
        return bytes;
    }

private:
    static constexpr std::size_t max_entries = std::size_t{1} << 18;

    std::vector<Record> records_;
    std::array<std::vector<std::uint32_t>, 256> pages_;
    std::size_t entries_ = 0;
};

// The answers of one file read on demand, as 32-bit values (`none`: no
// entry). A code asked for is answered from the records that reach its high
// byte: those that meet others are decoded together for the whole high byte
// in file order (the last entry written wins), a record alone whole (its
// entries are final) the first time one of its codes is asked for. Each
// answer is kept, and only for high bytes that some record reaches. An
// object is used on one thread at a time.
class OnDemandAnswers {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    explicit OnDemandAnswers(std::size_t records) : kept_records_(records, false) {}

    // `entries(record)` gives a record's entries, pairs of a code and a
    // value, in the order the file writes them; `store(value)` turns a value
    // into the 32-bit answer kept (never `none`).
    template <typename Entries, typename Store>
    std::optional<std::uint32_t> find(const BcmapRecordIndex& index, std::uint16_t code, Entries&& entries,
                                      Store&& store) {
        if (const std::uint32_t* kept = answers_.find(code)) return answer(*kept);
        const auto& candidates = index.candidates(code);
        if (candidates.empty()) return std::nullopt;
        const unsigned page = code >> 8;
        if (!pages_done_[page]) {
            fill_page(index, page, entries, store);
            pages_done_.set(page);
            if (const std::uint32_t* kept = answers_.find(code)) return answer(*kept);
        }
        for (const std::uint32_t number : candidates) {
            const auto& record = index.record(number);
            if (!record.alone || code < record.first_code || code > record.last_code) continue;
            if (!kept_records_[number]) {
                for (auto& [entry_code, value] : entries(record)) answers_.set(entry_code, store(std::move(value)));
                kept_records_[number] = true;
                if (const std::uint32_t* kept = answers_.find(code)) return answer(*kept);
            }
            break;
        }
        answers_.set(code, none);
        return std::nullopt;
    }

    std::size_t held_bytes() const { return answers_.held_bytes() + kept_records_.capacity() / 8; }

private:
    static std::optional<std::uint32_t> answer(std::uint32_t kept) {
        if (kept == none) return std::nullopt;
        return kept;
    }

    // The entries of the high byte `page` from the records there that meet
    // others, the last written for each code.
    template <typename Entries, typename Store>
    void fill_page(const BcmapRecordIndex& index, unsigned page, Entries& entries, Store& store) {
        using Value = typename std::decay_t<decltype(entries(index.record(0)))>::value_type::second_type;
        std::array<std::int32_t, 256> latest;
        latest.fill(-1);
        std::vector<Value> values;
        for (const std::uint32_t number : index.candidates(static_cast<std::uint16_t>(page << 8))) {
            const auto& record = index.record(number);
            if (record.alone) continue;
            for (auto& [entry_code, value] : entries(record)) {
                if ((entry_code >> 8) != page) continue;
                latest[entry_code & 0xFF] = static_cast<std::int32_t>(values.size());
                values.push_back(std::move(value));
            }
        }
        for (unsigned low = 0; low < 256; ++low) {
            if (latest[low] < 0) continue;
            answers_.set(static_cast<std::uint16_t>(page << 8 | low), store(std::move(values[latest[low]])));
        }
    }

    CodeKeyedTable<std::uint32_t> answers_;
    std::bitset<256> pages_done_;
    std::vector<bool> kept_records_;
};

}  // namespace folioscope
