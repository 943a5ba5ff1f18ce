// The collection maps read on demand answer every code as the file read
// whole does, whatever order the codes are asked in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cmap/bcmap_code_texts.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "cmap/bcmap_reader.hpp"
#include "cmap_views.hpp"

namespace folioscope {
namespace {

using testing_cmaps::looked_up;

using testing_cmaps::bytes;

std::optional<ToUnicodeMap> on_demand(std::string file) {
    auto texts = BcmapCodeTexts::skim(std::move(file));
    if (!texts) return std::nullopt;
    ToUnicodeMap map;
    map.file_chars = std::move(texts);
    map.code_width = 2;
    return map;
}

// Every code, in an order that jumps about (an odd step visits each once),
// or in descending order.
void expect_same_answers(const ToUnicodeMap& whole, const ToUnicodeMap& lazy, bool descending,
                         const std::string& name) {
    for (std::uint32_t i = 0; i <= 0xFFFF; ++i) {
        const auto code = static_cast<std::uint16_t>(descending ? 0xFFFF - i : i * 40503u);
        ASSERT_EQ(looked_up(lazy, code), looked_up(whole, code)) << name << " code " << code;
    }
    EXPECT_EQ(map_size(lazy), map_size(whole)) << name;
}

TEST(BcmapCodeTexts, ShippedCollectionsAnswerAsReadWhole) {
    const auto folder = bcmaps_dir();
    for (const char* ordering : {"CNS1", "GB1", "Japan1", "Korea1"}) {
        const auto whole = load_ucs2_bcmap(ordering, folder);
        ASSERT_TRUE(whole) << ordering;
        for (bool descending : {false, true}) {
            const auto lazy = load_ucs2_bcmap_on_demand(ordering, folder);
            ASSERT_TRUE(lazy && lazy->file_chars) << ordering;
            EXPECT_EQ(lazy->code_width, whole->code_width);
            EXPECT_LT(held_bytes(*lazy), held_bytes(*whole)) << ordering;
            expect_same_answers(*whole, *lazy, descending, ordering);
            // With every code read, still no more than the whole table.
            EXPECT_LE(held_bytes(*lazy), held_bytes(*whole)) << ordering;
        }
    }
}

// Records whose codes meet: the last text written wins and single codes win
// over ranges; a lam-alef pair becomes its ligature and longer texts stay
// whole.
constexpr std::string_view kMeetingRecords =
    "04"
    " A1 01 00 30 09 00 30"        // 0x30-0x39: '0'-'9'
    " 81 03 00 41 00 61 00 00 00 00"  // 0x41-0x43: a b c
    " 81 01 00 42 00 58"           // 0x42: X
    " 81 01 00 43 D8 00"           // 0x43: a lone surrogate, read as U+FFFD
    " 81 01 00 35 00 41"           // 0x35: A over the range
    " 83 01 00 44 06 44 06 27"     // 0x44: lam alef
    " 83 01 00 45 00 41 00 42"     // 0x45: AB
    " 81 02 01 00 00 61 00 00";    // 0x100-0x101, a record alone

TEST(BcmapCodeTexts, MeetingRecordsAnswerAsReadWhole) {
    const auto whole = parse_bcmap_unicode(bytes(kMeetingRecords), std::nullopt);
    ASSERT_TRUE(whole);
    for (bool descending : {false, true}) {
        const auto lazy = on_demand(bytes(kMeetingRecords));
        ASSERT_TRUE(lazy);
        expect_same_answers(*whole, *lazy, descending, "meeting records");
    }
    const auto lazy = on_demand(bytes(kMeetingRecords));
    EXPECT_EQ(looked_up(*lazy, 0x42), "X");
    EXPECT_EQ(looked_up(*lazy, 0x43), "\xEF\xBF\xBD");
    EXPECT_EQ(looked_up(*lazy, 0x35), "A");
    EXPECT_EQ(looked_up(*lazy, 0x44), "\xEF\xBB\xBB");
    EXPECT_EQ(looked_up(*lazy, 0x45), "AB");
    EXPECT_EQ(looked_up(*lazy, 0x101), "b");
}

TEST(BcmapCodeTexts, FilesReadWholeInstead) {
    const struct {
        const char* why;
        std::string_view hex;
    } cases[] = {
        {"a usecmap parent", "04 E1 01 41 A1 01 00 30 09 00 30"},
        {"a range spread over codes", "04 A3 01 00 30 01 00 41 00 42"},
        {"no ranges", "04 81 01 00 41 00 42"},
        {"cut short", "04 A1 02 00 30 09 00 30"},
        {"codes wrapping past the last", "04 A1 01 00 30 09 00 30 81 02 FF FF 00 41 00 00"},
        {"an unknown record type", "04 A1 01 00 30 09 00 30 C1 00"},
        {"a comment that is not UTF-8", "04 E0 01 81 00 A1 01 00 30 09 00 30"},
        {"no bytes", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(BcmapCodeTexts::skim(bytes(c.hex))) << c.why;
}

TEST(BcmapCodeTexts, LoaderReadsOtherFilesWhole) {
    const std::string file = bytes("04 81 01 00 41 00 42");  // no ranges
    const BcmapsDir folder = BcmapFolder{"/mem", [&](const std::string& path) -> std::optional<std::string> {
                                             if (path == "/mem/Adobe-Test-UCS2.bcmap") return file;
                                             return std::nullopt;
                                         }};
    const auto map = load_ucs2_bcmap_on_demand("Test", folder);
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->file_chars);
    EXPECT_EQ(looked_up(*map, 0x41), "B");
    EXPECT_EQ(map->code_width, 2);
    EXPECT_FALSE(load_ucs2_bcmap_on_demand("Missing", folder));
    EXPECT_FALSE(load_ucs2_bcmap_on_demand("Test", std::nullopt));
}

}  // namespace
}  // namespace folioscope
