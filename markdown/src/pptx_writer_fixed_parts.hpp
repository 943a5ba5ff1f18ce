#pragma once
// The fixed parts of every presentation the PPTX writer makes: the slide
// master, the blank layout, the theme and the notes master, each a constant
// text with the namespaces in place.
#include <string>
#include <string_view>

namespace quorvane::writer {

// The start tag of a PresentationML part's root element with the p:, a: and
// r: namespaces, after the XML declaration, left open for attributes.
std::string presentation_root(std::string_view element);

std::string slide_master_part();
std::string slide_layout_part();
std::string theme_part();
std::string notes_master_part();

}  // namespace quorvane::writer
