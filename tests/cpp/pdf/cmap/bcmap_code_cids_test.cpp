// The predefined CMaps read on demand give every code the CID, and the map
// the code width and codespace, that the chain read whole and merged gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "cmap/bcmap_code_cids.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "cmap_views.hpp"

namespace folioscope {
namespace {

using testing_cmaps::bytes;

std::string cid_text(const std::optional<std::uint16_t>& cid) { return cid ? std::to_string(*cid) : "<none>"; }

// Every code, in an order that jumps about or in descending order.
void expect_same_map(const CidCMap& whole, const CidCMap& lazy, bool descending, const std::string& name) {
    EXPECT_EQ(lazy.code_width, whole.code_width) << name;
    ASSERT_EQ(lazy.codespace.size(), whole.codespace.size()) << name;
    for (std::size_t i = 0; i < whole.codespace.size(); ++i) {
        EXPECT_EQ(lazy.codespace[i].low, whole.codespace[i].low) << name;
        EXPECT_EQ(lazy.codespace[i].high, whole.codespace[i].high) << name;
        EXPECT_EQ(lazy.codespace[i].bytes, whole.codespace[i].bytes) << name;
    }
    EXPECT_EQ(lazy.length_by_first_byte, whole.length_by_first_byte) << name;
    for (std::uint32_t i = 0; i <= 0xFFFF; ++i) {
        // 40503 is odd, so multiplying by it modulo 65536 visits each code exactly once: 0, 40503,
        // 15470 (81006 - 65536) and so on. The counter is 32 bits wide because a 16-bit one could
        // never pass 0xFFFF and end the loop.
        const auto code = static_cast<std::uint16_t>(descending ? 0xFFFF - i : i * 40503u);
        ASSERT_EQ(cid_text(find_cid(lazy, code)), cid_text(find_cid(whole, code))) << name << " code " << code;
    }
}

TEST(BcmapCodeCids, ShippedCmapsAnswerAsReadWhole) {
    const auto folder = bcmaps_dir();
    ASSERT_TRUE(folder);
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder->path)) {
        const std::string name = entry.path().stem().string();
        // The Adobe-*-UCS2 files map CIDs to Unicode, so they have no CIDs to compare here.
        if (entry.path().extension() != ".bcmap" || (name.ends_with("UCS2") && name.starts_with("Adobe-"))) continue;
        const auto whole = load_cid_bcmap(name, folder);
        ASSERT_TRUE(whole) << name;
        const auto lazy = load_cid_bcmap_on_demand(name, folder);
        ASSERT_TRUE(lazy && lazy->file_cids) << name;
        EXPECT_TRUE(lazy->cids.empty()) << name;
        // Neighbouring files alternate between the two orders, which covers both without walking
        // each file twice.
        expect_same_map(*whole, *lazy, compared % 2 == 1, name);
        ++compared;
    }
    // Guards against a folder with few or no files, where the loop would pass having compared next
    // to nothing.
    EXPECT_GT(compared, 150u);
}

TEST(BcmapCodeCids, ChainsAnswerAsReadWhole) {
    // The child's own entries win over its parent's and its later records
    // over its earlier ones; one-byte codes beside two-byte ones; the parent
    // names the child again, which ends the chain.
    const std::string codespace = " 01 01 00 00 83 FF 7F";
    // In the wrapping case 0xFFFF takes CID 5, and the next entry, with both deltas 0, lands on
    // code 0x0000 with CID 6. The range after it starts at 0xFFF0 and adds 0x20, which also passes
    // 0xFFFF.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"a chain",
         {{"C", "02 E1 01 50 41 02 00 21 63 00 00 61 01 00 22 02 81 00 60 01 41 03 07"},
          {"P", "02" + codespace + " 61 01 00 20 10 05 E1 01 43"}}},
        {"a parent cut short, which ends the chain",
         {{"C", "02 E1 01 50 41 02 00 21 63 00 00"}, {"P", "02 61 02 00 20 10 05"}}},
        {"a missing parent", {{"C", "02 E1 01 51 41 01 00 21 63"}}},
        {"ranges that cover too many codes",
         {{"C", [] {
               // 83 00 is the count, 3 * 128 = 384, and 83 FF 7F is 0xFFFF, so each range spans
               // all two-byte codes. A later low end of 00 means one past 0xFFFF, which is 0
               // again.
               std::string hex = "02 61 83 00 00 00 83 FF 7F 01";
               for (int i = 1; i < 384; ++i) hex += " 00 83 FF 7F 01";
               return hex;
           }()}}},
        {"codes wrapping past the last", {{"C", "02 41 02 FF FF 05 00 00 61 01 FF F0 20 01"}}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> files;
        for (const auto& [name, hex] : c.files) files["/mem/" + name + ".bcmap"] = bytes(hex);
        const BcmapsDir folder = BcmapFolder{"/mem", [&](const std::string& path) -> std::optional<std::string> {
                                                 const auto found = files.find(path);
                                                 if (found == files.end()) return std::nullopt;
                                                 return found->second;
                                             }};
        const auto whole = load_cid_bcmap("C", folder);
        const auto lazy = load_cid_bcmap_on_demand("C", folder);
        // Both readers must also agree on refusing a file; a refused one leaves no maps to
        // compare.
        ASSERT_EQ(lazy.has_value(), whole.has_value()) << c.what;
        if (!whole) continue;
        for (bool descending : {false, true}) {
            // A new map for each order, so the second pass does not start from one already asked
            // for every code.
            const auto fresh = load_cid_bcmap_on_demand("C", folder);
            expect_same_map(*whole, *fresh, descending, c.what);
        }
    }
    EXPECT_FALSE(load_cid_bcmap_on_demand("Missing", std::nullopt));
}

TEST(BcmapCodeCids, ChainReadOnDemandGivesTheChildFirst) {
    const std::map<std::string, std::string> files = {
        {"/mem/C.bcmap", bytes("02 E1 01 50 41 02 00 21 63 00 00 61 01 00 22 02 81 00 60 01 41 03 07")},
        {"/mem/P.bcmap", bytes("02 01 01 00 00 83 FF 7F 61 01 00 20 10 05")},
    };
    const BcmapsDir folder = BcmapFolder{"/mem", [&](const std::string& path) -> std::optional<std::string> {
                                             const auto found = files.find(path);
                                             if (found == files.end()) return std::nullopt;
                                             return found->second;
                                         }};
    const auto lazy = load_cid_bcmap_on_demand("C", folder);
    ASSERT_TRUE(lazy && lazy->file_cids);
    // 0x21 is 99 from the child, not the parent's 6. 0x22 first gets 100, then the child's later
    // range 0x22-0x24 makes it 128. 0x25 and 0x30 fall through to the parent's range from 0x20 at
    // CID 5, giving 5 + 5 = 10 and 5 + 16 = 21, and 0x31 lies past its end.
    const std::pair<std::uint16_t, const char*> expected[] = {
        {0x20, "5"}, {0x21, "99"}, {0x22, "128"}, {0x24, "130"}, {0x25, "10"}, {0x30, "21"}, {0x31, "<none>"},
        {0x41, "7"}, {0x44, "10"},
    };
    for (const auto& [code, cid] : expected) EXPECT_EQ(cid_text(find_cid(*lazy, code)), cid) << code;
    // The child declares no codespace, so the width of 2 comes from the parent.
    EXPECT_EQ(lazy->code_width, 2);
}

}  // namespace
}  // namespace folioscope
