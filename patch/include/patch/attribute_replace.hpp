#pragma once
// Replacement inside the attribute values that hold comment authors' names
// (a presentation's cmAuthor "name", a workbook person's "displayName", a
// document comment's "author"): text that raw part replacement never reaches,
// since it skips markup.
#include <string>
#include <vector>

#include "patch/text_replace.hpp"

namespace quorvane::patch {

// Replaces in the author attributes of the listed parts (absent names passed
// over); each value is unescaped, replaced with the plain-text search and
// escaped again for an attribute. Untouched bytes stay as they were. A
// changed part counts as modified. True when any value changed.
bool replace_in_author_attributes(PartMap& parts, const std::vector<std::string>& names, const TextSearch& search,
                                  PatchReport& report);

}  // namespace quorvane::patch
