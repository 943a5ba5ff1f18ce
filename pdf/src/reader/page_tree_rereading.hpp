#pragma once
// Page tree nodes (the Pages nodes and the pages) that the PDF library could
// not read for an integer past 64 bits are read again with such integers as
// null (see out_of_range_integers.hpp), so a page keeps its text when one of
// its entries holds a number out of range. Compiled as C++17 with the other
// files that include the library's headers.
#include <string_view>

class QPDF;

namespace folioscope::detail {

class LoneStreamMembers;
class UnreadableObjectStreams;

// Walks the page tree from the catalog before the library lists the pages.
// Nodes in object streams, streams and nodes damaged otherwise stay as the
// library read them; an encrypted document is left as it is. Pages nodes
// (those with kids) in object streams are given to the library parsed
// alone by `members`, when there is one. A node (or a /Kids array) the
// library reads as null because its object stream cannot be opened is read
// from that stream by `unreadable`, when there is one. Returns whether any
// node was given to the library again.
bool reread_page_tree_nodes(QPDF& qpdf, std::string_view file, LoneStreamMembers* members,
                            UnreadableObjectStreams* unreadable);

}  // namespace folioscope::detail
