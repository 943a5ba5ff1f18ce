#pragma once
// The binary CMap folder that PDF conversions read character maps from.
#include "pdf/cmap/bcmaps_dir.hpp"

namespace quorvane::convert {

// Found once per module call: it reads the environment, so it is called while
// the interpreter lock is held and passed down to the work (which never reads
// the environment itself).
using CmapFolder = folioscope::BcmapsDir;
CmapFolder find_cmap_folder();

}  // namespace quorvane::convert
