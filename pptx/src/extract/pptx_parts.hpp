#pragma once
// The pieces of the PPTX reader: the slide list, the DrawingML walk over a
// slide or notes slide, the comments and comment authors, and the custom
// properties.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "core/xml.hpp"
#include "core/copy_budget.hpp"
#include "pptx/pptx_reader.hpp"

namespace quorvane::pptx {

// Relationship id to resolved target, for one part.
using TargetMap = std::unordered_map<std::string, std::string>;
// Comment author id to author name.
using AuthorMap = std::unordered_map<std::string, std::string>;

struct SlideEntry {
    std::uint64_t number = 0;  // 1-based position in the slide list
    std::string rel_id;
};

struct WalkResult {
    std::optional<std::string> title;
    std::vector<Block> blocks;
};

std::expected<std::vector<SlideEntry>, PackageError> read_slide_list(std::string_view presentation,
                                                                   const std::optional<SlideFilter>& filter);

std::expected<WalkResult, PackageError> walk_drawingml(std::string_view part_text, const TargetMap& hyperlink_targets,
                                                     bool want_title, bool keep_tables, CopyBudget& budget);

// Text and link displays (a link's target when its display is empty) joined,
// trimmed of white space.
std::string runs_text(const std::vector<Inline>& inlines);

// Never fails: what was read before a fault stays.
AuthorMap read_comment_authors(std::string_view part_text);

// Never fails: the comments finished before a fault stay.
std::vector<Comment> read_slide_comments(std::string_view part_text, const AuthorMap& authors,
                                         CopyBudget& budget, bool& over_budget);

// The value of the first attribute whose name has a prefix and the local name "id".
std::optional<std::string> relationship_id_attribute(const xml::Event& tag);

inline PackageError xml_error(const xml::XmlError& error) { return PackageError::xml(error.message); }

}  // namespace quorvane::pptx
