/*
 * Weighs ASCII signs against letters and digits in the joined text of the chosen runs, and removes
 * those runs when signs prevail.
 */
#include "content/unverified_runs.hpp"

#include <string>
#include <utility>

namespace folioscope {

namespace {

// Fewer ASCII signs than this say too little to judge (a label of a few
// letters, a number with its unit).
constexpr std::size_t fewest_signs_to_judge = 10;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool reads_as_signs(std::string_view text) {
  std::size_t alphanumeric = 0;
  std::size_t other = 0;
  for (char c : text) {
    // Without the cast, bytes of a multi-byte UTF-8 character would be negative where char is
    // signed and miss this test.
    if (static_cast<unsigned char>(c) >= 0x80 || c == ' ') continue;
    if (is_ascii_alphanumeric(c)) {
      ++alphanumeric;
    } else if (static_cast<unsigned char>(c) > 0x20) {
      ++other;
    }
  }
  // "J)*.;,1);@3)" gives 3 alphanumerics and 9 others: 12 is enough to judge and 3 < 9, so true; a
  // tie gives false.
  return alphanumeric + other >= fewest_signs_to_judge && alphanumeric < other;
}

bool drop_runs_reading_as_signs(std::vector<TextItem>& runs, const std::vector<std::size_t>& indices) {
  if (indices.empty()) return false;
  std::string text;
  for (std::size_t index : indices) text += runs[index].text;
  if (!reads_as_signs(text)) return false;
  std::vector<TextItem> kept;
  kept.reserve(runs.size() - indices.size());
  auto next_dropped = indices.begin();
  for (std::size_t index = 0; index < runs.size(); ++index) {
    // Relies on strictly ascending indices: at a repeated or smaller one the cursor would stop for
    // good, and the remaining runs would be kept.
    if (next_dropped != indices.end() && *next_dropped == index) {
      ++next_dropped;
      continue;
    }
    kept.push_back(std::move(runs[index]));
  }
  runs = std::move(kept);
  return true;
}

}  // namespace folioscope
