/*
 * Takes the CMap folder from the PDF library's own lookup, unchanged.
 */
#include "convert/cmap_folder.hpp"

namespace quorvane::convert {

CmapFolder find_cmap_folder() { return folioscope::bcmaps_dir(); }

}  // namespace quorvane::convert
