#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/bcmap_reader.hpp"
#include "cmap_views.hpp"
#include "cmap/text_cmap.hpp"

namespace folioscope {
namespace {

using testing_cmaps::bytes;

using testing_cmaps::cids_of;
using testing_cmaps::looked_up;

ToUnicodeMap unicode_of(std::string_view hex) {
    auto map = parse_bcmap_unicode(bytes(hex), std::nullopt);
    EXPECT_TRUE(map) << hex << ": " << (map ? "" : map.error().message);
    return map ? std::move(*map) : ToUnicodeMap{};
}

CidCMap cid_of(std::string_view hex) {
    auto map = parse_bcmap_cid(bytes(hex), std::nullopt);
    EXPECT_TRUE(map) << hex << ": " << (map ? "" : map.error().message);
    return map ? std::move(*map) : CidCMap{};
}

// A folder whose files live in memory; counts every file read.
struct MemoryFolder {
    std::map<std::string, std::string> files;  // by file name
    std::vector<std::string> reads;

    BcmapsDir dir() {
        return BcmapFolder{"/mem", [this](const std::string& path) -> std::optional<std::string> {
                               reads.push_back(path);
                               const auto name = path.substr(std::string("/mem/").size());
                               const auto found = files.find(name);
                               if (found == files.end()) return std::nullopt;
                               return found->second;
                           }};
    }
};

const std::string kComment = "E0 03 61 62 63";  // a comment record: "abc"

TEST(BcmapReader, UnicodeRecords) {
    auto map = unicode_of("04 " + kComment + " 81 01 00 41 00 42");
    EXPECT_EQ(looked_up(map, 0x41), "B");

    map = unicode_of("04 A1 01 00 20 5E 00 20");
    ASSERT_EQ(map.ranges.size(), 1u);
    EXPECT_EQ(map.ranges[0].last_code, 0x7E);
    EXPECT_EQ(looked_up(map, 0x7E), "~");

    // Later bf chars: code delta from the previous code + 1, destination a
    // signed delta from the previous destination + 1, modulo 2^16.
    map = unicode_of("04 81 03 00 00 FF FD 3C 82 4E 1F 00");
    EXPECT_EQ(looked_up(map, 0), "\xEF\xBF\xBD");
    EXPECT_EQ(looked_up(map, 61), "\xC2\xA5");
    EXPECT_EQ(looked_up(map, 93), "\xC2\xA6");

    // The sequence flag: a later bf range starts right after the previous one.
    map = unicode_of("04 B1 02 00 10 02 30 00 04 30 10");
    EXPECT_EQ(looked_up(map, 0x12), "\xE3\x80\x82");
    EXPECT_EQ(looked_up(map, 0x13), "\xE3\x80\x90");
    EXPECT_EQ(looked_up(map, 0x17), "\xE3\x80\x94");

    // A multi-character range destination is spread over successive codes.
    map = unicode_of("04 A7 01 00 10 02 00 41 00 42 00 43 00 44");
    EXPECT_EQ(looked_up(map, 0x10), "A");
    EXPECT_EQ(looked_up(map, 0x12), "C");
    EXPECT_EQ(looked_up(map, 0x13), "<none>");
    EXPECT_TRUE(map.ranges.empty());

    // One-byte destinations are Latin-1 characters; a lone surrogate is U+FFFD.
    map = unicode_of("04 80 01 00 41 E9  83 01 00 42 D8 35 DC 00  81 01 00 43 D8 35");
    EXPECT_EQ(looked_up(map, 0x41), "\xC3\xA9");
    EXPECT_EQ(looked_up(map, 0x42), "\xF0\x9D\x90\x80");
    EXPECT_EQ(looked_up(map, 0x43), "\xEF\xBF\xBD");
}

TEST(BcmapReader, CidRecords) {
    // Codespace then CID ranges, each later range relative to the previous high end.
    auto map = cid_of("02 01 01 21 21 81 BA 5D 61 02 21 21 5D 84 79 81 22 0D 85 57");
    auto cids = cids_of(map);
    EXPECT_EQ(cids.size(), 94u + 14u);
    EXPECT_EQ(cids[0x2121], 633);
    EXPECT_EQ(cids[0x217E], 726);
    EXPECT_EQ(cids[0x2221], 727);
    EXPECT_EQ(cids[0x222E], 740);
    EXPECT_EQ(map.code_width, 2);

    // CID chars under the sequence flag: consecutive codes, signed CID deltas.
    cids = cids_of(cid_of("02 50 03 41 05 02 03"));
    EXPECT_EQ(cids, (std::map<std::uint16_t, std::uint16_t>{{0x41, 5}, {0x42, 7}, {0x43, 6}}));
    // Without the flag each later code carries a delta.
    cids = cids_of(cid_of("02 40 02 41 05 02 00"));
    EXPECT_EQ(cids, (std::map<std::uint16_t, std::uint16_t>{{0x41, 5}, {0x44, 6}}));

    // A range's CIDs stop growing at 65535.
    cids = cids_of(cid_of("02 60 01 10 03 83 FF 7E"));
    EXPECT_EQ(cids, (std::map<std::uint16_t, std::uint16_t>{{0x10, 65534}, {0x11, 65535}, {0x12, 65535}, {0x13, 65535}}));
}

TEST(BcmapReader, HexNumbersKeepTheLowBytes) {
    // 0x3000 from the groups 60 00; 87 FF 7F (0x1FFFF) kept to two bytes.
    auto cids = cids_of(cid_of("02 61 01 00 00 E0 00 01"));
    EXPECT_EQ(cids.size(), 0x3001u);
    EXPECT_EQ(cids[0x3000], 0x3001);
    auto map = unicode_of("04 A1 01 00 00 87 FF 7F 00 20");
    EXPECT_EQ(map.ranges.at(0).last_code, 0xFFFF);
}

TEST(BcmapReader, RefusesBrokenFiles) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "unexpected EOF in bcmap header"},
        {"04 81", "unexpected EOF in bcmap"},                      // count missing
        {"04 81 02 00 41 00 42", "unexpected EOF in bcmap"},       // count promises more
        {"04 81 01 00 41 00", "unexpected EOF in bcmap"},          // raw bytes cut short
        {"04 E0 05 61 62", "unexpected EOF in bcmap"},             // string cut short
        {"04 01 01 00 00 FF", "unexpected EOF in bcmap"},          // number cut short
        {"04 C1 01 00", "unknown record type 6 in bcmap"},
        {"04 E2", "unknown metadata record in bcmap"},
        {"04 E0 01 81 7F", "invalid UTF-8 in bcmap string"},
    };
    for (const auto& [hex, message] : cases) {
        const auto unicode = parse_bcmap_unicode(bytes(hex), std::nullopt);
        ASSERT_FALSE(unicode) << hex;
        EXPECT_EQ(unicode.error().message, message) << hex;
        EXPECT_FALSE(parse_bcmap_cid(bytes(hex), std::nullopt)) << hex;
    }
}

TEST(BcmapReader, RepeatedFullCidRangesAreRefused) {
    std::string hex = "02 61 83 00";  // 384 full ranges of two-byte codes
    hex += " 00 00 83 FF 7F 01";
    for (int i = 1; i < 384; ++i) hex += " 00 83 FF 7F 01";  // each again from 0 (the low end wraps)
    const auto map = parse_bcmap_cid(bytes(hex), std::nullopt);
    ASSERT_FALSE(map);
    EXPECT_EQ(map.error().message, "bcmap CID ranges cover too many codes");
}

TEST(BcmapLoaders, LoadingRules) {
    MemoryFolder folder;
    folder.files["Adobe-Test-UCS2.bcmap"] = bytes("04 81 01 00 41 00 42");
    folder.files["Empty-UCS2.bcmap"] = bytes("04");
    folder.files["Header.bcmap"] = bytes("02");
    folder.files["Child-UCS2.bcmap"] = bytes("04 E1 04 4C 6F 73 74 E1 0F 41 64 6F 62 65 2D 54 65 73 74 2D 55 43 53 32"
                                             " 81 01 00 41 00 43 81 01 00 50 00 51");
    const auto dir = folder.dir();

    auto map = load_ucs2_bcmap("Test", dir);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->code_width, 2);
    EXPECT_FALSE(map->codes_are_unicode);
    EXPECT_FALSE(load_ucs2_bcmap("Missing", dir));
    EXPECT_FALSE(load_usecmap("Empty-UCS2", dir));  // empty Unicode maps give nothing

    const auto header_only = load_cid_bcmap("Header", dir);
    ASSERT_TRUE(header_only);
    EXPECT_TRUE(header_only->cids.empty());
    EXPECT_EQ(header_only->code_width, 1);

    // The second "usecmap" record counts; the child's entries win.
    map = load_usecmap("Child-UCS2", dir);
    ASSERT_TRUE(map);
    EXPECT_EQ(looked_up(*map, 0x41), "C");
    EXPECT_EQ(looked_up(*map, 0x50), "Q");
    EXPECT_EQ(folder.reads.back(), "/mem/Adobe-Test-UCS2.bcmap");

    // Names not ending in UCS2 are no usecmap parents, and no file is read.
    folder.reads.clear();
    EXPECT_FALSE(load_usecmap("UniJIS-UCS2-H", dir));
    EXPECT_FALSE(load_usecmap("CS2", dir));
    EXPECT_TRUE(folder.reads.empty());

    // No folder: nothing from any loader.
    EXPECT_FALSE(load_ucs2_bcmap("Test", std::nullopt));
    EXPECT_FALSE(load_cid_bcmap("Header", std::nullopt));
}

TEST(BcmapLoaders, TextCmapMergesItsParent) {
    MemoryFolder folder;
    folder.files["Adobe-Test-UCS2.bcmap"] = bytes("04 81 02 00 41 00 42 00 01");  // 41 -> B, 42 -> B
    const auto dir = folder.dir();
    const auto map = parse_tounicode_cmap(
        "/Adobe-Test-UCS2 usecmap\nbegincodespacerange <00> <FF> endcodespacerange\n"
        "beginbfchar <41> <0061> endbfchar",
        dir);
    ASSERT_TRUE(map);
    EXPECT_EQ(looked_up(*map, 0x41), "a");
    EXPECT_EQ(looked_up(*map, 0x42), "B");
    EXPECT_EQ(map->code_width, 2);  // the wider of the child's 1 and the parent's 2
}

TEST(BcmapLoaders, UsecmapChainsEndOnCyclesAndDepth) {
    MemoryFolder folder;
    // A -> B -> A, and a self-reference.
    folder.files["A.bcmap"] = bytes("02 E1 01 42 40 01 41 01");  // usecmap B; 0x41 -> 1
    folder.files["B.bcmap"] = bytes("02 E1 01 41 40 01 42 02");  // usecmap A; 0x42 -> 2
    folder.files["S.bcmap"] = bytes("02 E1 01 53 40 01 53 03");
    // A chain of 40 files, each naming the next.
    for (int i = 0; i < 40; ++i) {
        const std::string next = "C" + std::to_string(i + 1);
        std::string file = bytes("02 E1");
        file.push_back(static_cast<char>(next.size()));
        file += next;
        file += bytes("40 01");
        file.push_back(static_cast<char>(i));
        file.push_back(static_cast<char>(i + 1));
        folder.files["C" + std::to_string(i) + ".bcmap"] = file;
    }
    const auto dir = folder.dir();
    auto map = load_cid_bcmap("A", dir);
    ASSERT_TRUE(map);
    EXPECT_EQ(cids_of(*map), (std::map<std::uint16_t, std::uint16_t>{{0x41, 1}, {0x42, 2}}));
    EXPECT_TRUE(load_cid_bcmap("S", dir));
    folder.reads.clear();
    map = load_cid_bcmap("C0", dir);
    ASSERT_TRUE(map);
    EXPECT_LE(folder.reads.size(), 17u);
    EXPECT_EQ(map->cids.size(), folder.reads.size());
}

TEST(BcmapLoaders, UnsafeNamesNeverReachTheFileSystem) {
    MemoryFolder folder;
    const auto dir = folder.dir();
    const std::string names[] = {"../Adobe-Japan1-UCS2", "a/UCS2", "a\\UCS2", "..UCS2", "x..yUCS2",
                                 std::string("Adobe\0UCS2", 10), "Adobe UCS2", "Adob\xC3\xA9UCS2",
                                 "/etc/passwdUCS2", "a:UCS2"};
    for (const auto& name : names) {
        EXPECT_FALSE(is_safe_cmap_name(name)) << name;
        EXPECT_FALSE(load_ucs2_bcmap(name, dir));
        EXPECT_FALSE(load_usecmap(name, dir));
        EXPECT_FALSE(load_cid_bcmap(name, dir));
        EXPECT_FALSE(parse_tounicode_cmap("/" + name + " usecmap beginbfchar <41> <0041> endbfchar", dir)
                         ->chars.contains(0x42));
        // A file's own usecmap goes through the same guard.
        if (name.find('\xC3') == std::string::npos) {
            std::string file = bytes("02 E1");
            file.push_back(static_cast<char>(name.size()));
            file += name;
            EXPECT_TRUE(parse_bcmap_cid(file, dir)) << name;
        }
    }
    EXPECT_TRUE(folder.reads.empty()) << folder.reads.front();
    EXPECT_FALSE(is_safe_cmap_name(""));
    EXPECT_TRUE(is_safe_cmap_name("UniJIS-UCS2-H"));
    EXPECT_TRUE(is_safe_cmap_name("Adobe-GB1+x_y.z"));
}

TEST(BcmapLoaders, FolderFromTheEnvironment) {
    const char* previous = std::getenv("FOLIOSCOPE_BCMAPS_DIR");
    const std::string saved = previous ? previous : "";
    const std::string here = QV_FIXTURES_DIR "/cmap";
    setenv("FOLIOSCOPE_BCMAPS_DIR", here.c_str(), 1);
    EXPECT_EQ(bcmaps_dir()->path, here);
    for (const std::string& other : {here + "/README.md", here + "/missing", std::string("\xFF")}) {
        setenv("FOLIOSCOPE_BCMAPS_DIR", other.c_str(), 1);
        const auto dir = bcmaps_dir();
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->path, QV_SOURCE_BCMAPS_DIR);
    }
    if (previous) setenv("FOLIOSCOPE_BCMAPS_DIR", saved.c_str(), 1);
    else unsetenv("FOLIOSCOPE_BCMAPS_DIR");
}

TEST(BcmapLoaders, CharacterCollections) {
    const auto korea = ordering_ucs2_map("Korea1", std::nullopt);
    ASSERT_TRUE(korea);
    EXPECT_EQ(korea->chars.size(), 17056u);
    EXPECT_TRUE(korea->ranges.empty());
    EXPECT_EQ(korea->code_width, 2);
    EXPECT_EQ(looked_up(*korea, 104), "\xE3\x83\xBB");  // U+30FB, a changed value
    EXPECT_EQ(looked_up(*korea, 8637), "\xE2\x9D\x96");  // U+2756, added
    EXPECT_EQ(looked_up(*korea, 0), "<none>");
    EXPECT_EQ(looked_up(*korea, 18155), "<none>");
    EXPECT_EQ(looked_up(*korea, 1238), "\xEA\xB8\x80");  // U+AE00
    EXPECT_FALSE(ordering_ucs2_map("Japan1", std::nullopt));
    for (const char* other : {"korea1", " Korea1", "Identity", ""}) {
        EXPECT_FALSE(ordering_ucs2_map(other, bcmaps_dir())) << other;
    }
}

}  // namespace
}  // namespace folioscope
