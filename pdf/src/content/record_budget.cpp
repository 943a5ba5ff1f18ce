#include "pdf/content/record_budget.hpp"

#include "core/limits.hpp"

namespace folioscope {
namespace {

// The budget that text runs made on this thread are charged to; the page
// and form interpreters make runs without knowing the document they serve.
thread_local RecordBudget* active_budget = nullptr;

}  // namespace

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

ActiveRecordBudget::ActiveRecordBudget(RecordBudget& budget) : previous_(active_budget) { active_budget = &budget; }

ActiveRecordBudget::~ActiveRecordBudget() { active_budget = previous_; }

bool charge_record(const TextItem& item) {
    return active_budget == nullptr || active_budget->charge(1, text_item_bytes(item));
}

}  // namespace folioscope
