// The shipped binary CMap files: every one read to its end with the counts
// recorded for it, the collections' CID-to-Unicode files checked against
// Adobe's text CMaps, and lookups of known codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmap/bcmap_loaders.hpp"
#include "cmap/bcmap_reader.hpp"
#include "cmap/text_cmap.hpp"

namespace folioscope {
namespace {

// Holds the shipped binary CMaps against recorded tables and a second source. CountingSink
// receives the records of one file from read_bcmap_records and tallies them, and the first test
// compares those tallies, then the sizes of the loaded maps, with a row of the counts table.
// Another test cuts a byte off each file and expects an error. The remaining ones go through the
// loaders only: fixed lookups, and a CID by CID comparison of the collection files with their text
// forms. The raw reads use the source folder directly, while the loaders use whatever bcmaps_dir()
// gives.
const std::string kBcmaps = QV_SOURCE_BCMAPS_DIR;
const std::string kFixtures = QV_FIXTURES_DIR "/cmap";

// A file that can't be opened gives an empty string and no error, so callers notice it only
// through a later check.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits a table into rows of cells without its header line. An empty cell at the end of a line is
// dropped, while one in the middle is kept. The tests index cells directly, up to row[17] in the
// counts table, so each line there needs at least 18 cells.
std::vector<std::vector<std::string>> read_tsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(read_file(path));
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// Counts what one file declares, as the counts table does.
struct CountingSink : BcmapSink {
    // Overwritten by each usecmap record, so the last one in the file counts.
    std::optional<std::string> parent;
    std::size_t records = 0, codespace = 0, notdef = 0, cidchar = 0, cidrange = 0, bfchar = 0, bfrange = 0;
    // Taken from codespace ranges only, not from the codes that are mapped.
    std::set<unsigned> widths;
    std::set<std::uint64_t> cid_codes;  // width and value
    std::set<std::uint16_t> bf_codes;

    // Puts the byte count above the 32-bit value, so the one-byte code 41 (0x1_00000041) and the
    // two-byte code 00 41 (0x2_00000041) count as two codes.
    static std::uint64_t key(const BcmapValue& code, std::uint32_t value) {
        return std::uint64_t{code.size} << 32 | value;
    }
    void mapping_record(unsigned, unsigned) override { ++records; }
    void usecmap(std::string_view name) override { parent = std::string(name); }
    void codespace_range(const BcmapValue& low, const BcmapValue&) override {
        ++codespace;
        widths.insert(low.size);
    }
    // Counted as a record only; its codes do not enter cid_codes.
    void notdef_range(const BcmapValue&, const BcmapValue&, std::uint32_t) override { ++notdef; }
    void cid_char(const BcmapValue& code, std::uint32_t) override {
        ++cidchar;
        cid_codes.insert(key(code, code.low32()));
    }
    void cid_range(const BcmapValue& low, const BcmapValue& high, std::uint32_t) override {
        ++cidrange;
        // A 64-bit counter, since a 32-bit one would wrap and never end on a range reaching
        // 0xFFFFFFFF. The set makes overlapping ranges count each code once.
        for (std::uint64_t c = low.low32(); c <= high.low32(); ++c) cid_codes.insert(key(low, static_cast<std::uint32_t>(c)));
    }
    void bf_char(std::uint16_t code, const BcmapValue&) override {
        ++bfchar;
        bf_codes.insert(code);
    }
    void bf_range(std::uint16_t low, std::uint16_t high, const BcmapValue&) override {
        ++bfrange;
        // Wider than the codes, so that a range ending at 0xFFFF can finish.
        for (std::uint32_t c = low; c <= high; ++c) bf_codes.insert(static_cast<std::uint16_t>(c));
    }
};

// A read error is reported without stopping the test, and the sink then holds what was counted up
// to that point.
CountingSink count_file(const std::string& name) {
    CountingSink sink;
    const auto status = read_bcmap_records(read_file(kBcmaps + "/" + name + ".bcmap"), sink);
    EXPECT_TRUE(status) << name << ": " << (status ? "" : status.error().message);
    return sink;
}

// The set is sorted, so widths 2 and 1 come out as "1,2"; no widths give "-", the table's mark for
// nothing.
std::string joined(const std::set<unsigned>& widths) {
    std::string text;
    for (unsigned w : widths) text += (text.empty() ? "" : ",") + std::to_string(w);
    return text.empty() ? "-" : text;
}

TEST(BcmapFiles, EveryFileReadsToItsEndWithItsCounts) {
    const auto rows = read_tsv(kFixtures + "/bcmap-counts.tsv");
    // A missing table would read as zero rows and the loop below would check nothing.
    ASSERT_EQ(rows.size(), 168u);
    const auto folder = bcmaps_dir();
    for (const auto& row : rows) {
        const std::string& name = row[0];
        const std::string bytes = read_file(kBcmaps + "/" + name + ".bcmap");
        EXPECT_EQ(std::to_string(bytes.size()), row[1]) << name;
        const CountingSink sink = count_file(name);
        EXPECT_EQ(sink.parent.value_or("-"), row[5]) << name;
        EXPECT_EQ(std::to_string(sink.records), row[6]) << name;
        EXPECT_EQ(std::to_string(sink.codespace), row[7]) << name;
        EXPECT_EQ(joined(sink.widths), row[8]) << name;
        EXPECT_EQ(std::to_string(sink.notdef), row[9]) << name;
        EXPECT_EQ(std::to_string(sink.cidchar), row[10]) << name;
        EXPECT_EQ(std::to_string(sink.cidrange), row[11]) << name;
        EXPECT_EQ(std::to_string(sink.cid_codes.size()), row[12]) << name;
        EXPECT_EQ(std::to_string(sink.bfchar), row[13]) << name;
        EXPECT_EQ(std::to_string(sink.bfrange), row[14]) << name;
        EXPECT_EQ(std::to_string(sink.bf_codes.size()), row[15]) << name;

        // The codes mapped once the parent chain is merged.
        std::set<std::uint64_t> merged = sink.cid_codes;
        std::set<unsigned> widths = sink.widths;
        // Walks up until a file names no parent. Nothing here stops a cycle, so this relies on the
        // shipped chains having an end.
        for (auto parent = sink.parent; parent;) {
            const CountingSink up = count_file(*parent);
            merged.insert(up.cid_codes.begin(), up.cid_codes.end());
            widths.insert(up.widths.begin(), up.widths.end());
            parent = up.parent;
        }
        const bool unicode_file = row[4] == "2";
        // A Unicode file is compared by its own bf codes, without those of any parent.
        EXPECT_EQ(std::to_string(unicode_file ? sink.bf_codes.size() : merged.size()), row[17]) << name;

        // The loaders read it too; with codes of at most two bytes every code
        // has its own key.
        if (unicode_file) {
            const auto map = load_usecmap(name, folder);
            ASSERT_TRUE(map) << name;
            EXPECT_EQ(map->code_width, 2);
        } else {
            const auto map = load_cid_bcmap(name, folder);
            ASSERT_TRUE(map) << name;
            // The last element of the sorted set is the widest code. It must exist, so each CID
            // file needs a codespace range somewhere in its chain. Wider codes are left out
            // because the loaded map is looked up by 16-bit codes.
            if (*widths.rbegin() <= 2) {
                EXPECT_EQ(std::to_string(map->cids.size()), row[17]) << name;
            }
        }
    }
}

TEST(BcmapFiles, EveryFileCutShortByOneByteIsRefused) {
    for (const auto& entry : std::filesystem::directory_iterator(kBcmaps)) {
        if (entry.path().extension() != ".bcmap") continue;
        std::string bytes = read_file(entry.path().string());
        // Needs a file that is not empty.
        bytes.pop_back();
        CountingSink sink;
        const auto status = read_bcmap_records(bytes, sink);
        ASSERT_FALSE(status) << entry.path();
        // An empty input fails with a different message, about the header, so this also shows that
        // at least one byte was left and the error arose in the records.
        EXPECT_EQ(status.error().message, "unexpected EOF in bcmap");
    }
}

// Gives an unmapped code a visible text, which keeps it apart from one mapped to an empty string.
std::string looked_up(const ToUnicodeMap& map, std::uint16_t code) {
    const auto text = lookup_unicode(map, code);
    return text ? text->to_string() : "<none>";
}

// Looks in cids directly, which suits maps read whole; one read on demand keeps that table empty.
// 0xFFFF stands for a missing code, so it can't be told from a real CID 65535, and no CID expected
// below is that high.
std::uint16_t cid_of(const CidCMap& map, std::uint16_t code) {
    const auto* cid = map.cids.find(code);
    return cid ? *cid : 0xFFFF;
}

TEST(BcmapFiles, KnownLookups) {
    const auto folder = bcmaps_dir();
    const auto japan = load_ucs2_bcmap("Japan1", folder);
    ASSERT_TRUE(japan);
    EXPECT_EQ(looked_up(*japan, 61), "\xC2\xA5");
    EXPECT_EQ(looked_up(*japan, 96), "\xE2\x80\x99");
    EXPECT_EQ(looked_up(*japan, 843), "\xE3\x81\x82");
    EXPECT_EQ(looked_up(*japan, 7641), "\xF0\xA8\xB3\x9D");  // U+28CDD from a surrogate pair
    // One CID can stand for a whole word: eight katakana characters here.
    EXPECT_EQ(looked_up(*japan, 11883), "\xE3\x82\xAA\xE3\x83\xB3\xE3\x82\xB0\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xAD"
                                        "\xE3\x83\xBC\xE3\x83\xA0");
    const auto gb = load_ucs2_bcmap("GB1", folder);
    ASSERT_TRUE(gb);
    EXPECT_EQ(looked_up(*gb, 4917), "\xE8\xAF\xBF");  // U+8BFF
    EXPECT_EQ(looked_up(*gb, 4918), "\xE8\xB0\x80");  // U+8C00: a range carries into the high byte
    const auto korea = load_ucs2_bcmap("Korea1", folder);
    ASSERT_TRUE(korea);
    EXPECT_EQ(looked_up(*korea, 1238), "\xEA\xB8\x80");
    EXPECT_EQ(looked_up(*korea, 8282), "\xEC\xB7\x8D\xEC\xB7\x8D");  // U+CDCD twice, as the file says

    // Several rows support each other. In H, 0x2121-0x217E holds 94 codes, so 0x222E, 13 past
    // 0x2221, gets 633 + 94 + 13 = 740. 0x3042 gives CID 843, which the Japan1 lookup above turns
    // back into U+3042. V and UniJIS-UCS2-V reach the same CID 7891 from 0x213C and 0x30FC.
    const struct {
        const char* name;
        std::uint16_t code;
        std::uint16_t cid;
    } cids[] = {
        {"H", 0x2121, 633},           {"H", 0x222E, 740},           {"H", 0x3021, 1125},
        {"V", 0x2122, 7887},          {"V", 0x213C, 7891},          {"V", 0x2422, 843},
        {"UniJIS-UCS2-H", 0x3042, 843}, {"UniJIS-UCS2-H", 0x005C, 97}, {"UniJIS-UCS2-H", 0xFF01, 642},
        {"UniJIS-UCS2-V", 0x30FC, 7891}, {"UniJIS-UCS2-V", 0x3042, 843},
    };
    for (const auto& c : cids) {
        const auto map = load_cid_bcmap(c.name, folder);
        ASSERT_TRUE(map) << c.name;
        EXPECT_EQ(cid_of(*map, c.code), c.cid) << c.name << " " << c.code;
    }
    EXPECT_EQ(load_cid_bcmap("UniJIS-UCS2-V", folder)->code_width, 2);
    EXPECT_EQ(load_cid_bcmap("Hankaku", folder)->code_width, 1);
}

// Turns pairs of hex digits into raw bytes, "8BFF" into 8B FF, and decodes them with the reader's
// own function, so surrogates are treated as in the binary files. An odd last digit is ignored.
std::string from_utf16_hex(const std::string& hex) {
    std::string raw;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bcmap_hex_to_string(raw);
}

TEST(BcmapFiles, CollectionFilesAgreeWithTextCmapsExceptListedRevisions) {
    // cmap -> cid -> (binary value, text value)
    std::map<std::string, std::map<std::uint16_t, std::pair<std::string, std::string>>> revisions;
    // "-" in either column means that side has no text for the CID, which must match what
    // looked_up returns for it.
    for (const auto& row : read_tsv(kFixtures + "/ucs2-text-vs-bcmap-diffs.tsv")) {
        revisions[row[0]][static_cast<std::uint16_t>(std::stoi(row[1]))] = {
            row[2] == "-" ? "<none>" : from_utf16_hex(row[2]), row[3] == "-" ? "<none>" : from_utf16_hex(row[3])};
    }
    const auto folder = bcmaps_dir();
    for (const std::string ordering : {"CNS1", "GB1", "Japan1", "Korea1"}) {
        const std::string name = "Adobe-" + ordering + "-UCS2";
        const auto binary = load_ucs2_bcmap(ordering, folder);
        // Parsed without a folder, so the text side can't borrow entries from the binary files it
        // is checked against.
        const auto text = parse_tounicode_cmap(read_file(kFixtures + "/" + name), std::nullopt);
        ASSERT_TRUE(binary && text) << name;
        // A collection without listed revisions gets an empty map here, and then each of its CIDs
        // must agree.
        const auto& listed = revisions[name];
        std::size_t equal = 0;
        for (std::uint32_t cid = 0; cid <= 0xFFFF; ++cid) {
            const auto code = static_cast<std::uint16_t>(cid);
            const std::string from_binary = looked_up(*binary, code);
            const std::string from_text = looked_up(*text, code);
            const auto revision = listed.find(code);
            if (revision == listed.end()) {
                EXPECT_EQ(from_binary, from_text) << name << " CID " << cid;
                // CIDs unmapped on both sides agree too but are not counted.
                equal += from_binary != "<none>";
            } else {
                // A listed CID must still differ in exactly the recorded way, so a change on
                // either side shows up as a stale row.
                EXPECT_EQ(from_binary, revision->second.first) << name << " CID " << cid;
                EXPECT_EQ(from_text, revision->second.second) << name << " CID " << cid;
            }
        }
        // Two maps that answered nothing would agree everywhere; this demands that the agreement
        // rests on real texts.
        EXPECT_GT(equal, 18000u) << name;
    }
}

}  // namespace
}  // namespace folioscope
