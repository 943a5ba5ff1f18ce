#pragma once
// The document's record budget for text extraction: the records (text items,
// rectangles, segments, links and form fields) and the bytes they own. Every
// record is charged as it is made, so one page (or one form painted over and
// over) cannot grow past the budget before the between-page check sees it.
#include <cstddef>

#include "content/page_records.hpp"

namespace folioscope {

class RecordBudget {
public:
    // Charges `records` records owning `bytes` bytes; false once the budget
    // is spent (the charge that crosses it included).
    bool charge(std::size_t records, std::size_t bytes);
    bool spent() const;

private:
    std::size_t records_ = 0;
    std::size_t bytes_ = 0;
};

// The bytes an item holds, the text it owns included.
std::size_t text_item_bytes(const TextItem& item);

// Charges one record to `budget` (none: nothing is counted); false once it
// is spent.
bool charge_record(RecordBudget* budget, const TextItem& item);

}  // namespace folioscope
