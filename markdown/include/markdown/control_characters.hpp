#pragma once
// Markdown written from office documents never holds a C0 control character
// other than tab and line feed: a reader or terminal could take one for
// something else, and no text shows it.
#include <string>

namespace quorvane {

// Replaces, in written Markdown, each vertical tab, form feed and carriage
// return by a space (they stand for white space) and drops every other C0
// control character except tab and line feed.
void remove_control_characters(std::string& markdown);

}  // namespace quorvane
