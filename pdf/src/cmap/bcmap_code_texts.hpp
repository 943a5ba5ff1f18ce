#pragma once
// The single-code texts of a binary CMap file of Unicode destinations (a
// character collection's CID-to-Unicode file), each read from the file the
// first time it is asked for. A collection file maps some 20,000 CIDs and a
// document shows a few hundred of them: the file is skimmed once for the
// codes each record covers, and a code's record is decoded when the code is
// first looked up. The answers are those of the file read whole.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmap/bcmap_record_index.hpp"
#include "cmap/to_unicode_map.hpp"

namespace folioscope {

class BcmapCodeTexts {
public:
    // The file's one-character ranges (sorted as sort_ranges sorts them) and
    // its single-code texts, read on demand. Nothing when the file is one to
    // read whole: it names a parent, spreads a range over several codes, has
    // no ranges, a record whose codes wrap past the last code, or anything the
    // full reader would reject.
    static std::shared_ptr<const BcmapCodeTexts> skim(std::string bytes);

    // The text the file gives `code` as lookup_unicode gives it from the
    // whole file read into a map: its single-code text (the last record that
    // writes it wins), else its range's. The first
    // lookup of a code reads its records and keeps the answer (see
    // OnDemandAnswers): an object is read on one thread at a time, as a
    // document's maps are.
    std::optional<MappedText> find(std::uint16_t code) const;

    // The ranges and the codes with a text, as map_size counts them in the
    // whole file read into a map (the file is read whole once for it).
    std::size_t size() const;

    // The bytes held: the file, its index and the answers kept so far.
    std::size_t held_bytes() const;

private:
    using Record = BcmapRecordIndex::Record;

    std::uint32_t keep(std::string text) const;
    std::optional<MappedText> answer(std::uint32_t kept) const;

    std::string bytes_;
    std::vector<CodeRange> ranges_;  // sorted by first code
    BcmapRecordIndex index_;         // of the records of single-code texts

    // Answers kept: a code point, or a long text's index with the top bit
    // set.
    mutable std::optional<OnDemandAnswers> answers_;
    mutable std::deque<std::string> long_texts_;  // a deque keeps each text in place
    mutable std::optional<std::size_t> size_;
};

}  // namespace folioscope
