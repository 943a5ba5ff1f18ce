#include "writer/analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "writer/text_chars.hpp"
#include "writer/line_kinds.hpp"
#include "writer/line_text.hpp"
#include "writer/preprocess.hpp"

namespace folioscope {

namespace {

// A heading line continues the heading above it when it follows less than
// this many of its font sizes below...
constexpr float kHeadingWrapGap = 2.0f;
// ...and the two together hold fewer words than this.
constexpr std::size_t kMaxHeadingWordsBound = 21;
// A short line standing apart holds at most this many words...
constexpr std::size_t kMaxShortLineWords = 6;
// ...more than this many bytes...
constexpr std::size_t kMinShortLineBytes = 3;
// ...and is set at least this fraction of the body size.
constexpr float kMinShortLineSizeRatio = 0.95f;
// Line starts are counted in buckets this many points wide.
constexpr float kMarginBucketWidth = 5.0f;
// A line starting within this many buckets of the page's left margin starts at it.
constexpr long long kNearMarginBuckets = 2;
// A start bucket holding at least 1/kFrequentStartDivisor of the lines is frequent...
constexpr std::size_t kFrequentStartDivisor = 5;
// ...and two frequent buckets this many buckets apart mean several left margins.
constexpr long long kSeparateMarginBuckets = 24;
// The right margin is where this many tenths of the lines have ended.
constexpr std::size_t kRightMarginTenths = 9;
// The text width of a page never counts as less than this many points.
constexpr float kMinTextWidth = 1.0f;
// Smaller text is never body text (notes, captions, page furniture).
constexpr float kMinBodyFontSize = 9.0f;
// Only the largest this many tiers give heading levels.
constexpr std::size_t kMaxHeadingTiers = 4;
// A baseline step larger than this many body sizes is no line gap.
constexpr float kMaxLineGap = 10.0f;
// With this many line gaps or fewer, the paragraph gap is a fixed multiple
// of the body size...
constexpr std::size_t kMinGapSamples = 4;
constexpr float kDefaultParagraphGap = 1.8f;
// ...otherwise a gap this many times the median line gap...
constexpr float kParagraphGapToMedian = 1.3f;
// ...but never less than this many body sizes.
constexpr float kMinParagraphGap = 1.5f;
// On a page where more than this share of the lines stand alone, none is marked.
constexpr float kMaxShortLineShare = 0.25f;
// Tagged heading levels are judged only on documents with this many tagged lines...
constexpr std::size_t kMinTaggedLines = 20;
// ...and a level that tags more than this share of them is no heading.
constexpr float kMaxTaggedLevelShare = 0.15f;
// Lines of fewer items than this say nothing of the margins...
constexpr std::size_t kMinMarginLineItems = 3;
// ...and a page needs this many such lines for margins of its own.
constexpr std::size_t kMinMarginLines = 3;

std::string_view plain(const std::string& untrimmed) { return text::trim(untrimmed); }

float line_size_or(const TextLine& line, float fallback) {
    return line.items.empty() ? fallback : line.items.front().font_size;
}

// The first heading level that the roles of items[from..] give.
std::optional<int> tagged_level(const TextLine& line, std::size_t from, const StructRoleMap* roles) {
    if (!roles) return std::nullopt;
    auto page = roles->find(line.page);
    if (page == roles->end()) return std::nullopt;
    for (std::size_t i = from; i < line.items.size(); ++i) {
        const TextItem& item = line.items[i];
        if (!item.mcid) continue;
        auto role = page->second.find(*item.mcid);
        if (role == page->second.end()) continue;
        if (auto level = struct_heading_level(role->second)) return level;
    }
    return std::nullopt;
}

// The last line of the merged heading list with what its level and word
// count need, kept up to date as wrapped lines are appended to it, so that
// merging stays linear however many lines fold into one.
struct OpenHeading {
    std::optional<int> tagged;
    std::optional<int> sized;
    std::string text;  // untrimmed plain text
    std::size_t words = 0;

    std::optional<int> level() const { return tagged ? tagged : sized; }
};

OpenHeading open_heading(const TextLine& line, std::span<const float> tiers, const StructRoleMap* roles,
                         float body_size) {
    OpenHeading head;
    head.tagged = tagged_level(line, 0, roles);
    TextLine first_only;
    if (!line.items.empty()) first_only.items.push_back(line.items.front());
    first_only.page = line.page;
    head.sized = heading_level(first_only, tiers, nullptr, body_size);
    head.text = line_text(line, false, false);
    head.words = text::word_count(head.text);
    return head;
}

bool joins_words(std::string_view before, std::string_view after) {
    std::optional<char32_t> last = text::last_char(before);
    std::optional<char32_t> first = text::first_char(after);
    return last && first && !is_white_space_char(*last) && !is_white_space_char(*first);
}

void append_to_heading(TextLine& target, OpenHeading& head, const TextLine& line, const StructRoleMap* roles) {
    const std::size_t from = target.items.size();
    TextItem first = line.items.front();
    first.text = " " + std::string(text::trim_start(first.text));
    target.items.push_back(std::move(first));
    for (std::size_t i = 1; i < line.items.size(); ++i) target.items.push_back(line.items[i]);
    // The space rules look only at how the text so far ends.
    std::string added;
    for (std::size_t i = from; i < target.items.size(); ++i) {
        const TextItem& item = target.items[i];
        std::string_view so_far = added.empty() ? std::string_view(head.text) : std::string_view(added);
        if (i > 0 && needs_space_between(target.items[i - 1], item, so_far, target.word_gap_ratio)) added += ' ';
        added += item.text;
    }
    std::size_t added_words = text::word_count(added);
    head.words = head.words + added_words - (joins_words(head.text, added) && added_words > 0 ? 1 : 0);
    head.text += added;
    if (!head.tagged) head.tagged = tagged_level(target, from, roles);
}

bool wraps_into(const TextLine& previous, const OpenHeading& head, const TextLine& line, std::optional<int> level,
                std::size_t line_words, float body_size) {
    if (head.level() != level || previous.page != line.page || line.items.empty()) return false;
    const float s = line_size_or(line, body_size);
    const float dy = previous.y - line.y;
    return dy > 0.0f && dy < kHeadingWrapGap * s && head.words + line_words < kMaxHeadingWordsBound;
}

constexpr std::array<std::string_view, 30> kStopWords = {
    "the", "a", "an", "and", "or", "of", "in", "to", "for", "with", "by", "on", "at", "from", "as",
    "is", "are", "was", "were", "be", "that", "this", "their", "its", "our", "your", "has", "have", "had", "not",
};

bool short_line_candidate(const TextLine& line, std::string_view t, float body_size) {
    const std::size_t words = text::word_count_up_to(t, kMaxShortLineWords + 1);
    if (words < 1 || words > kMaxShortLineWords || t.size() <= kMinShortLineBytes) return false;
    if (line.items.empty() ? kMinShortLineSizeRatio * body_size > 0.0f : !(line.items.front().font_size >= kMinShortLineSizeRatio * body_size)) {
        return false;
    }
    if (is_list_item(t) || is_caption_line(t)) return false;
    if (t.ends_with(';') || t.ends_with(',') || t.ends_with('-')) return false;
    const std::string last = text::to_lower(text::last_word(t));
    return std::find(kStopWords.begin(), kStopWords.end(), last) == kStopWords.end();
}

bool apart(const TextLine& a, const TextLine& b, float paragraph_gap) {
    return a.page != b.page || std::fabs(a.y - b.y) > paragraph_gap;
}

std::int32_t margin_bucket(float x) { return text::saturating_round(x / kMarginBucketWidth); }

PageMargins margins_of(const std::vector<float>& starts, std::vector<float> ends) {
    std::map<std::int32_t, std::size_t> buckets;
    for (float x : starts) ++buckets[margin_bucket(x)];
    std::int32_t mode = buckets.begin()->first;
    std::size_t best = 0;
    for (const auto& [bucket, count] : buckets) {
        if (count > best) {
            mode = bucket;
            best = count;
        }
    }
    PageMargins margins;
    margins.left = kMarginBucketWidth * static_cast<float>(mode);
    std::size_t near = 0;
    for (float x : starts) {
        if (std::llabs(static_cast<long long>(margin_bucket(x)) - mode) <= kNearMarginBuckets) ++near;
    }
    margins.left_share = static_cast<float>(near) / static_cast<float>(starts.size());
    const std::size_t frequent = (starts.size() + kFrequentStartDivisor - 1) / kFrequentStartDivisor;  // rounded up
    std::optional<std::int32_t> previous;
    for (const auto& [bucket, count] : buckets) {
        if (count < frequent) continue;
        if (previous && static_cast<long long>(bucket) - *previous >= kSeparateMarginBuckets) margins.multi_left = true;
        previous = bucket;
    }
    std::sort(ends.begin(), ends.end(), text::total_less);
    margins.right = ends[kRightMarginTenths * ends.size() / 10];
    margins.width = std::max(margins.right - margins.left, kMinTextWidth);
    margins.center = margins.left + margins.width / 2.0f;
    return margins;
}

}  // namespace


WrittenBodySize compute_line_body_size(const std::vector<TextLine>& lines, std::optional<float> body_font_size) {
    WrittenBodySize body;
    for (const TextLine& line : lines) {
        if (line.items.empty() || !(line.items.front().font_size >= kMinBodyFontSize)) continue;
        body.line_size_counts.add(truncated_size_key(line.items.front().font_size));
    }
    if (const auto key = body.line_size_counts.most_frequent()) body.body_size = size_of_key(*key);
    if (body_font_size) body.body_size = *body_font_size;
    return body;
}

TierSet collect_heading_tiers(const std::vector<TextLine>& lines, float body_size) {
    std::vector<float> sizes;
    for (const TextLine& line : lines) {
        if (!line.items.empty() && line.items.front().font_size / body_size >= kMinHeadingRatio) {
            sizes.push_back(line.items.front().font_size);
        }
    }
    std::sort(sizes.begin(), sizes.end(), [](float a, float b) { return text::total_less(b, a); });
    TierSet set;
    for (float size : sizes) {
        // Sizes come largest first, so only the last tier can be that close.
        if (set.tiers.empty() || !(std::fabs(set.tiers.back() - size) < kTierTolerance)) set.tiers.push_back(size);
    }
    set.tiers_used = std::min<std::size_t>(set.tiers.size(), kMaxHeadingTiers);
    return set;
}

std::vector<TextLine> merge_heading_lines(std::vector<TextLine> lines, const TierSet& tiers,
                                          const StructRoleMap* roles, float body_size) {
    std::span<const float> used(tiers.tiers.data(), tiers.tiers_used);
    std::vector<TextLine> merged;
    merged.reserve(lines.size());
    // The last merged line's heading facts are worked out only when a
    // heading line follows it; most lines are followed by body text.
    std::optional<OpenHeading> head;
    for (TextLine& line : lines) {
        std::optional<int> level = heading_level(line, used, roles, body_size);
        if (!merged.empty() && level) {
            if (!head) head = open_heading(merged.back(), used, roles, body_size);
            std::size_t words = text::word_count(line_text(line, false, false));
            if (wraps_into(merged.back(), *head, line, level, words, body_size)) {
                append_to_heading(merged.back(), *head, line, roles);
                continue;
            }
        }
        head.reset();
        merged.push_back(std::move(line));
    }
    return merged;
}

float paragraph_gap_threshold(const std::vector<TextLine>& lines, float body_size) {
    std::vector<float> gaps;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i - 1].page != lines[i].page) continue;
        const float d = lines[i - 1].y - lines[i].y;
        if (d > 0.0f && d < kMaxLineGap * body_size) gaps.push_back(d);
    }
    if (gaps.size() <= kMinGapSamples) return kDefaultParagraphGap * body_size;
    // Only the median is needed; values equal in the total order have the
    // same bits, so partial ordering yields the value a full sort would.
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end(), text::total_less);
    return std::max(kParagraphGapToMedian * *middle, kMinParagraphGap * body_size);
}

std::unordered_set<std::size_t> mark_short_lines(const std::vector<TextLine>& lines, float body_size,
                                                 float paragraph_gap) {
    std::unordered_set<std::size_t> marks;
    std::unordered_map<std::uint32_t, std::size_t> page_lines;
    std::unordered_map<std::uint32_t, std::size_t> page_marks;
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        ++page_lines[lines[i].page];
        // Only a line standing apart from both neighbours can be marked, so
        // the text is built for those alone.
        bool above = i == 0 || apart(lines[i - 1], lines[i], paragraph_gap);
        bool below = i + 1 == n || apart(lines[i], lines[i + 1], paragraph_gap);
        if (!above || !below) continue;
        std::string t_owned = line_text(lines[i], false, false);
        if (!short_line_candidate(lines[i], plain(t_owned), body_size)) continue;
        marks.insert(i);
        ++page_marks[lines[i].page];
    }
    // On a page where many lines stand alone (a slide, a form) none is special.
    std::erase_if(marks, [&](std::size_t i) {
        const std::uint32_t page = lines[i].page;
        return static_cast<float>(page_marks[page]) / static_cast<float>(page_lines[page]) > kMaxShortLineShare;
    });
    return marks;
}

std::set<int> collect_ignored_struct_levels(const std::vector<TextLine>& lines, const StructRoleMap* roles) {
    std::set<int> ignored;
    if (!roles) return ignored;
    std::size_t tagged = 0;
    std::array<std::size_t, 7> per_level{};
    for (const TextLine& line : lines) {
        std::optional<StructRole> role = line_structure_type(line, roles);
        if (!role) continue;
        ++tagged;
        if (auto level = struct_heading_level(*role)) ++per_level[static_cast<std::size_t>(*level)];
    }
    if (tagged < kMinTaggedLines) return ignored;
    for (int level = 1; level <= 6; ++level) {
        float share = static_cast<float>(per_level[static_cast<std::size_t>(level)]) / static_cast<float>(tagged);
        if (share > kMaxTaggedLevelShare) ignored.insert(level);
    }
    return ignored;
}

std::unordered_map<std::uint32_t, PageMargins> compute_page_margins(const std::vector<TextLine>& lines) {
    std::map<std::uint32_t, std::pair<std::vector<float>, std::vector<float>>> per_page;
    for (const TextLine& line : lines) {
        if (line.items.size() < kMinMarginLineItems) continue;
        auto& [starts, ends] = per_page[line.page];
        starts.push_back(line.items.front().x);
        ends.push_back(line.items.back().x + line.items.back().width);
    }
    std::unordered_map<std::uint32_t, PageMargins> margins;
    for (auto& [page, extents] : per_page) {
        if (extents.first.size() >= kMinMarginLines) margins[page] = margins_of(extents.first, std::move(extents.second));
    }
    return margins;
}

std::vector<std::uint32_t> block_pages(const TablesByPage& tables, const ImagesByPage& images) {
    std::set<std::uint32_t> pages;
    for (const auto& entry : tables) pages.insert(entry.first);
    for (const auto& entry : images) pages.insert(entry.first);
    return {pages.begin(), pages.end()};
}

bool body_is_monospace(const std::vector<TextLine>& lines) {
    std::size_t monospace = 0;
    std::size_t all = 0;
    for (const auto& line : lines) {
        for (const auto& item : line.items) {
            all += item.text.size();
            if (item.monospace) monospace += item.text.size();
        }
    }
    return all > 0 && 2 * monospace > all;
}

DocumentStats measure_document(std::vector<TextLine> lines, const MarkdownOptions& options,
                               const TablesByPage& tables, const ImagesByPage& images, const StructRoleMap* roles) {
    DocumentStats stats;
    stats.body = compute_line_body_size(lines, options.body_font_size);
    const float body_size = stats.body.body_size;
    std::vector<TextLine> capped = merge_drop_caps(std::move(lines), body_size);
    stats.tiers = collect_heading_tiers(capped, body_size);
    stats.lines = merge_heading_lines(std::move(capped), stats.tiers, roles, body_size);
    stats.paragraph_gap = paragraph_gap_threshold(stats.lines, body_size);
    stats.short_line_marks = mark_short_lines(stats.lines, body_size, stats.paragraph_gap);
    stats.ignored_struct_levels = collect_ignored_struct_levels(stats.lines, roles);
    stats.page_margins = compute_page_margins(stats.lines);
    stats.block_pages = block_pages(tables, images);
    stats.monospace_body = body_is_monospace(stats.lines);
    return stats;
}

}  // namespace folioscope
