#pragma once
// The pieces of the DOCX reader: the comment map, the hyperlink targets of a
// story part, the walk over one story part and the document properties.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "core/xml.hpp"
#include "core/copy_budget.hpp"

namespace quorvane::docx {

// Comment `w:id` text, exactly as read, to its comment (id "c{w:id}").
using CommentMap = std::unordered_map<std::string, Comment>;

// Relationship id to target, for the external hyperlink relationships of one part.
using HyperlinkTargets = std::unordered_map<std::string, std::string>;

// What one story part yields: its blocks, and its comments in order of first anchor.
struct StoryContent {
    std::vector<Block> blocks;
    std::vector<Comment> comments;
};

std::expected<CommentMap, PackageError> read_comment_map(Package& package);

// The map key (the `w:id` text) and the comment, author and text trimmed.
std::pair<std::string, Comment> make_docx_comment(std::string_view id, std::string_view author,
                                                  std::string_view text);

std::expected<HyperlinkTargets, PackageError> read_part_relationships(Package& package,
                                                                       std::string_view part_name);

std::expected<StoryContent, PackageError> parse_docx_body(std::string_view part_text,
                                                          const HyperlinkTargets& targets,
                                                          const CommentMap& comment_map,
                                                          CopyBudget& budget);

// "word/header1.xml" gives "header1".
std::string part_base_name(std::string_view part_name);

std::expected<std::optional<DocumentProperties>, PackageError> read_docx_properties(Package& package);

// The target of a HYPERLINK field instruction, or none.
std::optional<std::string> parse_hyperlink_instruction(std::string_view instruction);

// The local name of an element; empty when its name is not valid UTF-8.
std::string_view element_name(const xml::Event& event);

// The tokenizer's or resolver's failure as the reader's error.
inline PackageError xml_error(const xml::XmlError& error) { return PackageError::xml(error.message); }

}  // namespace quorvane::docx
