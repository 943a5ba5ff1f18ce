#pragma once
// Replacement that keeps run formatting: within each block (a paragraph, a
// comment, a shared string) the decoded texts of its text elements are
// joined, searched as one text, and the result is written back into the same
// elements. Only elements whose text changed are rewritten; every other byte
// of the part stays as it was.
#include <string>
#include <vector>

#include "patch/element_scan.hpp"
#include "patch/patch_result.hpp"
#include "patch/text_replace.hpp"

namespace quorvane::patch {

// True when at least one part changed. Reports no error: a search expression
// that cannot be built leaves the blocks unchanged.
bool replace_in_paragraphs(PartMap& parts, const std::vector<std::string>& names, const ElementPattern& block,
                           const ElementPattern& text_node, const TextSearch& search, PatchReport& report);

}  // namespace quorvane::patch
