#pragma once
// The binary CMap folder, found once per call of the module (bcmaps_dir
// reads the environment, so call it while the interpreter lock is held) and
// passed down to every reader of the maps in it.
#include <functional>
#include <optional>
#include <string>

namespace folioscope {

// Reads a whole file; nothing when it is missing, unreadable or too large.
using BcmapFileReader = std::function<std::optional<std::string>(const std::string& path)>;

struct BcmapFolder {
    std::string path;
    // How files are read; empty reads them from the file system.
    BcmapFileReader read_file;
};
using BcmapsDir = std::optional<BcmapFolder>;

// The binary CMap folder: FOLIOSCOPE_BCMAPS_DIR when it names an existing
// directory, else "_quorvane_bcmaps" beside the loaded module, else the
// source tree's folder fixed at build time, each only when it is a directory.
BcmapsDir bcmaps_dir();

}  // namespace folioscope
