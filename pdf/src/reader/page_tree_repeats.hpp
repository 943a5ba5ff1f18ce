#pragma once
// Page trees that list one Pages node more than once, or lead back into
// themselves, made listable. The PDF library refuses any Pages node it meets
// twice as a loop, although only a node listed below itself is one. Compiled
// as C++17 with the other files that include the library's headers.
#include <cstddef>

class QPDF;

namespace folioscope::detail {

// The entries copied with the Pages nodes that a tree lists more than once
// (each copy counts its /Kids and itself), so that the PDF library lists
// their pages again: real trees copy a few small nodes, while a node of
// many (empty) kids listed over and over would copy without end. Past it
// the tree is left as it is and the library refuses it as a loop.
inline constexpr std::size_t page_tree_copied_entries = 100000;

// Rewrites the page tree in memory, before the library lists its pages, so
// that it lists every page the tree shows:
// - a Pages node listed again by a node that is not below it is listed as a
//   copy of itself, so its pages are read again as a repeated page is; one
//   that holds no page is left out of that /Kids array instead;
// - a kid that leads back to a node on its own chain (a loop) is left out of
//   the /Kids array where the loop closes, and the rest is read.
// A tree with neither is not touched; one that would need more copies than
// the limit allows is left for the library to refuse. Returns whether it
// rewrote the tree; a tree the walk cannot follow is left to the library's
// own listing.
bool untangle_page_tree(QPDF& qpdf);

}  // namespace folioscope::detail
