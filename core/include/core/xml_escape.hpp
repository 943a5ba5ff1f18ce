#pragma once
// The escapes through which every writer passes text it puts into XML.
//
//   escape_xml_attr: " & ' < >  become &quot; &amp; &apos; &lt; &gt;
//   escape_xml_text: & < >      become &amp; &lt; &gt;
//
// Characters that XML 1.0 cannot hold at all (the C0 controls other than tab,
// line feed and carriage return, and U+FFFE, U+FFFF) are dropped, so that a
// written part is always well-formed; every other character is copied as it
// is. The `append_` forms write onto the end of a growing output.
#include <string>
#include <string_view>

namespace quorvane {

std::string escape_xml_attr(std::string_view text);
std::string escape_xml_text(std::string_view text);
void append_escaped_xml_attr(std::string& out, std::string_view text);
void append_escaped_xml_text(std::string& out, std::string_view text);

}  // namespace quorvane
