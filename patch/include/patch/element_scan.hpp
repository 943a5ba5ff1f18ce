#pragma once
// Finding XML elements in part text without a regular-expression engine: a
// forward scan for the start tag, its end and the first closing tag after
// it. Every search runs in time linear in the text, also on unclosed tags and
// long runs of white space, where a backtracking engine would not.
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane::patch {

struct ElementPattern {
    enum class StartTag {
        AnyAttributes,      // "<name>" or "<name", white space, anything but ">", ">"
        WordBoundary,       // "<name", a non-word character, anything but ">", ">"
        PreserveSpaceOnly,  // "<name>" or "<name xml:space=\"preserve\">"
        Bare,               // "<name>" only
    };
    std::string_view open;   // "<w:t"
    std::string_view close;  // "</w:t>"
    StartTag start_tag;
    // False: a start tag ending in "/>" is an empty element and never opens
    // a match (the scan moves past it).
    bool empty_tag_opens;
};

struct ElementMatch {
    std::size_t start;        // "<" of the start tag
    std::size_t inner_start;  // after the start tag
    std::size_t inner_end;    // at the closing tag
    std::size_t end;          // after the closing tag
};

// The first element at or after `from`, or none.
std::optional<ElementMatch> find_element(std::string_view text, std::size_t from, const ElementPattern& pattern);

// Blocks and text elements of the three formats.
inline constexpr ElementPattern kDocxParagraph{"<w:p", "</w:p>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kDocxText{"<w:t", "</w:t>", ElementPattern::StartTag::AnyAttributes, false};
inline constexpr ElementPattern kPptxParagraph{"<a:p", "</a:p>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kPptxText{"<a:t", "</a:t>", ElementPattern::StartTag::AnyAttributes, false};
inline constexpr ElementPattern kPptxComment{"<p:cm", "</p:cm>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kPptxCommentText{"<p:text", "</p:text>", ElementPattern::StartTag::AnyAttributes,
                                                 false};
inline constexpr ElementPattern kXlsxSharedString{"<si", "</si>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kXlsxInlineString{"<is", "</is>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kXlsxComment{"<comment", "</comment>", ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kXlsxThreadedComment{"<threadedComment", "</threadedComment>",
                                                     ElementPattern::StartTag::AnyAttributes, true};
inline constexpr ElementPattern kXlsxText{"<t", "</t>", ElementPattern::StartTag::PreserveSpaceOnly, false};
// The text of a threaded comment stands in its "text" child.
inline constexpr ElementPattern kXlsxThreadedCommentText{"<text", "</text>", ElementPattern::StartTag::AnyAttributes,
                                                         false};
inline constexpr ElementPattern kDefinedName{"<definedName", "</definedName>", ElementPattern::StartTag::WordBoundary,
                                             false};
inline constexpr ElementPattern kCellFormula{"<f", "</f>", ElementPattern::StartTag::AnyAttributes, false};
// Formulas of conditional formats and data validations in worksheets.
inline constexpr ElementPattern kConditionalFormula{"<formula", "</formula>", ElementPattern::StartTag::WordBoundary,
                                                    false};
inline constexpr ElementPattern kValidationFormula1{"<formula1", "</formula1>", ElementPattern::StartTag::WordBoundary,
                                                    false};
inline constexpr ElementPattern kValidationFormula2{"<formula2", "</formula2>", ElementPattern::StartTag::WordBoundary,
                                                    false};
inline constexpr ElementPattern kChartFormula{"<c:f", "</c:f>", ElementPattern::StartTag::Bare, false};

}  // namespace quorvane::patch
