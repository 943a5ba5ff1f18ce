#pragma once
// The Markdown of one page as the line writer writes it. The end of the
// last line that the next line may take back (a hyphen that broke a word,
// closing emphasis markers, a line break) is held apart until the next line
// decides whether it joins; the text before it only grows.
#include <cstddef>
#include <string>
#include <string_view>

namespace folioscope {

class PageText {
public:
    PageText& operator+=(std::string_view text);
    PageText& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void append(std::size_t count, char c) { *this += std::string(count, c); }

    bool empty() const { return written_.empty() && held_.empty(); }
    std::size_t size() const { return written_.size() + held_.size(); }
    void reserve(std::size_t size) { written_.reserve(size); }

    // Whether the text ends with a line break, and taking it back.
    bool ends_with_line_break() const { return held_.ends_with('\n'); }
    void take_line_break() { held_.pop_back(); }

    // Emphasis markers closing the text and the same markers opening `next`,
    // the next line of its block: the emphasis goes on across the line
    // break, so the closing ones are taken back and `next` is returned
    // without its opening ones (unchanged when the markers differ).
    std::string_view continue_emphasis(std::string_view next);

    // A word hyphenated at the end of the text ("sub-") whose rest opens
    // `next` ("mitted ..."): the hyphen is taken back so the two halves
    // join. True when it was.
    bool join_broken_word(std::string_view next);

    // The whole text, which is left empty.
    std::string release();

private:
    std::string written_;
    // Always the longest end of the text made of a "-", a run of "*" and a
    // line break, each of them optional and in this order.
    std::string held_;
};

}  // namespace folioscope
