#pragma once
// The fonts of one page or form XObject as the font operations take them:
// resource name (the key's bytes) to font dictionary, such as the reader's
// page_fonts gives. The operations visit them in ascending byte order of the
// names, whatever order the list has.
#include <string>
#include <utility>
#include <vector>

#include "reader/reader.hpp"

namespace folioscope {

using FontResources = std::vector<std::pair<std::string, Object>>;

}  // namespace folioscope
