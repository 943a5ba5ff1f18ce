#pragma once
// The single-code texts of a binary CMap file of Unicode destinations (a
// character collection's CID-to-Unicode file), each read from the file the
// first time it is asked for. A collection file maps some 20,000 CIDs and a
// document shows a few hundred of them: the file is skimmed once for the
// codes each record covers, and a code's record is decoded when the code is
// first looked up. The answers are those of the file read whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmap/code_keyed_table.hpp"
#include "cmap/to_unicode_map.hpp"

namespace folioscope {

class BcmapCodeTexts {
public:
    // The file's one-character ranges (sorted as sort_ranges sorts them) and
    // its single-code texts, read on demand. Nothing when the file is one to
    // read whole: it names a parent, spreads a range over several codes, has
    // no ranges, a record whose codes wrap past the last code, or anything the
    // full reader would reject.
    struct Skimmed {
        std::shared_ptr<const BcmapCodeTexts> texts;
        std::vector<CodeRange> ranges;
    };
    static std::optional<Skimmed> skim(std::string bytes);

    // The text the file gives `code` (the last record that writes it wins),
    // as CodeTextTable::find would give it from the whole file. The first
    // lookup of a code reads its records and keeps the answer: an object is
    // read on one thread at a time, as a document's maps are.
    std::optional<MappedText> find(std::uint16_t code) const;

    // The codes with a text, as a table of the whole file counts them (the
    // file is read whole once for it).
    std::size_t size() const;

    // The bytes held: the file, its index and the answers kept so far.
    std::size_t held_bytes() const;

private:
    // A record of single-code texts: where it starts and the first and last
    // of its codes (which ascend within it). The codes of a record whose
    // span meets no other record's have their texts there or nowhere: its
    // entries are all kept the first time one of them is asked for, as the
    // records of a collection file hold hundreds of codes each.
    struct Record {
        std::uint32_t offset = 0;
        std::uint16_t first_code = 0;
        std::uint16_t last_code = 0;
        bool alone = false;
    };

    std::optional<std::string> text_in_record(const Record& record, std::uint16_t code) const;
    void keep_record(const Record& record) const;
    std::uint32_t keep(std::string text) const;
    std::optional<MappedText> answer(std::uint32_t kept) const;

    std::string bytes_;
    std::vector<Record> records_;  // in file order
    // For each high byte of a code, the records (indexes into records_, in
    // file order) whose codes reach it.
    std::array<std::vector<std::uint32_t>, 256> pages_;

    // Answers kept: a code point, a long text's index with the top bit set,
    // or no text.
    mutable CodeKeyedTable<std::uint32_t> answers_;
    mutable std::deque<std::string> long_texts_;  // a deque keeps each text in place
    mutable std::optional<std::size_t> size_;
    mutable std::vector<bool> kept_records_;  // records alone whose entries are kept
};

}  // namespace folioscope
