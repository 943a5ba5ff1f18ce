#pragma once
// The code-to-CID map of a predefined CMap with its "usecmap" parents, each
// code's CID read from the files the first time it is asked for. A Unicode
// CMap maps some 20,000 codes and a document shows a few hundred of them:
// each file is skimmed once for the codes its records cover, and a code's
// record is decoded when the code is first looked up. The answers are those
// of the chain read whole and merged (load_cid_bcmap).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/bcmap_record_index.hpp"
#include "cmap/cid_cmap.hpp"

namespace folioscope {

class BcmapCodeCids {
public:
    // One file of the chain: its records of CIDs and the answers kept.
    class Level {
    public:
        Level(std::string bytes, BcmapRecordIndex index)
            : bytes_(std::move(bytes)), index_(std::move(index)), answers_(index_.size()) {}

        std::optional<std::uint16_t> find(std::uint16_t code) const;
        std::size_t held_bytes() const;

    private:
        std::string bytes_;
        BcmapRecordIndex index_;
        mutable OnDemandAnswers answers_;
    };

    // The CID the chain gives `code`: the file's own entries first, then its
    // parents' in turn. The first lookup of a code reads its records and
    // keeps the answer: an object is read on one thread at a time, as a
    // document's maps are.
    std::optional<std::uint16_t> find(std::uint16_t code) const;
    std::size_t held_bytes() const;

private:
    friend std::optional<CidCMap> load_cid_bcmap_on_demand(std::string_view name, const BcmapsDir& folder);

    std::vector<Level> levels_;  // the file, then its parents nearest first
};

// load_cid_bcmap's map with the codes' CIDs read from the files as they are
// asked for: lookups (find_cid) give what load_cid_bcmap's map gives, and it
// has the same code width and codespace. A chain with a file the on-demand
// reading does not follow is read whole.
std::optional<CidCMap> load_cid_bcmap_on_demand(std::string_view name, const BcmapsDir& folder);

}  // namespace folioscope
