/*
 * Adds every charge to running totals first and compares them with the two document limits
 * afterwards; reaching either limit exactly already counts as spent, and a null budget lets the
 * record through uncounted.
 */
#include "content/record_budget.hpp"

#include "core/limits.hpp"

namespace folioscope {

bool RecordBudget::charge(std::size_t records, std::size_t bytes) {
    records_ += records;
    bytes_ += bytes;
    return !spent();
}

bool RecordBudget::spent() const {
    return records_ >= quorvane::limits::pdf_document_content_records ||
           bytes_ >= quorvane::limits::pdf_document_content_record_bytes;
}

std::size_t text_item_bytes(const TextItem& item) {
    return sizeof(TextItem) + item.text.size() + item.font.size() + item.link_target.size();
}

bool charge_record(RecordBudget* budget, const TextItem& item) {
    return budget == nullptr || budget->charge(1, text_item_bytes(item));
}

}  // namespace folioscope
