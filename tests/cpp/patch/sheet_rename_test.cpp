/*
 * Checks the renaming of a worksheet from small steps to the whole: quoting one name, rewriting
 * the references in one formula, checking new names, and rename_sheet() on a map of parts. The map
 * tests start from workbook_parts() or a map built in the test, rename in place and read the parts
 * back with text_of(). Formulas are compared as exact text, because a lost quote or escape would
 * change what they refer to.
 */
#include "patch/sheet_rename.hpp"

#include <gtest/gtest.h>

namespace quorvane::patch {
namespace {

TEST(SheetRename, QuotesNamesThatWouldNotReadBackBare) {
    // Names that would read as something else need quotes: cell addresses (A1), row and column
    // forms (R1C1, r, C12), TRUE and numbers. xfd1048576 is the last cell of the grid in lower
    // case and is quoted, while ABCD1 has four column letters, lies outside the grid and stays
    // bare. An apostrophe within a name is doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"Data", "Data"},          {"_x.y2", "_x.y2"},     {"My Data", "'My Data'"}, {"Bob's", "'Bob''s'"},
        {"", "''"},                {"A1", "'A1'"},         {"xfd1048576", "'xfd1048576'"},
        {"R1C1", "'R1C1'"},        {"r", "'r'"},           {"C12", "'C12'"},         {"TRUE", "'TRUE'"},
        {"2024", "'2024'"},        {"Données", "'Données'"}, {"ABCD1", "ABCD1"},      {"Sheet-1", "'Sheet-1'"},
    };
    for (const auto& [name, quoted] : cases) EXPECT_EQ(quote_sheet_name(name), quoted) << name;
}

struct RefCase {
    std::string formula, from, to, expected;
    // Counts the names replaced, so two references to Sheet1 in one formula give 2.
    std::size_t count;
};

TEST(SheetRename, RewritesReferencesOutsideStringsAndOtherWorkbooks) {
    // Names match whole and by exact case, so Sheet10 and sheet1 stay when Sheet1 is renamed. A
    // rewritten name is quoted afresh as needed: 'Old Name' becomes a bare New, and
    // 'Sheet1:Sheet3' loses its quotes on turning into Sheet1:D. Cell ranges such as A1:B2 are not
    // names, even if the sheet to rename is called B2. An unclosed quote is copied as it stands
    // and the scan goes on behind it.
    const RefCase cases[] = {
        {"SUM(Sheet1!A1:A3)", "Sheet1", "Data", "SUM(Data!A1:A3)", 1},
        {"Sheet1!A1+Sheet1!B2", "Sheet1", "My Data", "'My Data'!A1+'My Data'!B2", 2},
        {"'Old Name'!B2", "Old Name", "New", "New!B2", 1},
        {"'Bob''s'!A1", "Bob's", "X", "X!A1", 1},
        {"Sheet10!A1+Sheet1!A1", "Sheet1", "D", "Sheet10!A1+D!A1", 1},
        {"sheet1!A1", "Sheet1", "D", "sheet1!A1", 0},
        {"Données!A1", "Données", "Data", "Data!A1", 1},
        {"\"Sheet1!\"&Sheet1!A1", "Sheet1", "D", "\"Sheet1!\"&D!A1", 1},
        {"[1]Sheet1!A1+Sheet1!A1", "Sheet1", "D", "[1]Sheet1!A1+D!A1", 1},
        {"'[1]Sheet1'!A1", "Sheet1", "D", "'[1]Sheet1'!A1", 0},
        // Both ends of a three-dimensional reference are names; a range that
        // needs quotes is quoted as a whole.
        {"Sheet1:Sheet3!A1", "Sheet3", "D", "Sheet1:D!A1", 1},
        {"Sheet1:Sheet2!A1", "Sheet2", "a b", "'Sheet1:a b'!A1", 1},
        {"SUM(Sheet1:Sheet2!A1)", "Sheet1", "Bob's", "SUM('Bob''s:Sheet2'!A1)", 1},
        {"'Sheet1:Sheet3'!A1", "Sheet3", "D", "Sheet1:D!A1", 1},
        {"'a b:Sheet3'!A1", "a b", "X", "X:Sheet3!A1", 1},
        {"A1:B2+Sheet1!A1:B2", "B2", "D", "A1:B2+Sheet1!A1:B2", 0},
        {"'unclosed!A1 Sheet1!A1", "Sheet1", "A1", "'unclosed!A1 'A1'!A1", 1},
    };
    for (const RefCase& c : cases) {
        RewrittenFormula out = rewrite_sheet_refs(c.formula, c.from, c.to);
        EXPECT_EQ(out.text, c.expected) << c.formula;
        EXPECT_EQ(out.count, c.count) << c.formula;
    }
}

TEST(SheetRename, HostileFormulasAndWorkbooksStayLinear) {
    // Unclosed quotes and start tags in bulk: each is scanned a bounded
    // number of times (a quadratic scan would not finish in test time).
    const std::string quotes(400000, '\'');
    EXPECT_EQ(rewrite_sheet_refs(quotes + "Sheet1!A1", "Sheet1", "D").count, 1u);
    std::string tags;
    for (int i = 0; i < 100000; ++i) tags += "<sheet name=\"a\" ";
    // The starts share a single "/>" at the very end, so one element is found and not 100000.
    EXPECT_TRUE(find_sheet_elements(tags + "/>").size() == 1);
}

// R&amp;D has to be decoded before it can match, and Sheet10 shares its beginning with Sheet1. The
// empty definedName and the shared f element hold no text to rewrite. &#65; sits in a formula that
// changes, so it comes back as a plain A. The .rels part lies below xl/worksheets but is no sheet,
// and it must stay out of the scanned count.
PartMap workbook_parts() {
    const std::string workbook =
        "<workbook><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"R&amp;D\" "
        "sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Sheet10\" sheetId=\"3\" r:id=\"rId3\"/></sheets>"
        "<definedNames><definedName name=\"x\">Sheet1!$A$1:$C$9</definedName><definedName name=\"y\"/>"
        "</definedNames></workbook>";
    const std::string sheet2 =
        "<worksheet><c><f t=\"shared\" si=\"0\"/></c><c><f>SUM(Sheet1!A1:A3)&amp;&#65;</f></c>"
        "<c><f>Sheet10!A1</f></c></worksheet>";
    const std::string chart = "<c:chart><c:f>Sheet1!$B$1</c:f></c:chart>";
    PartMap parts;
    parts["xl/workbook.xml"].assign(workbook.begin(), workbook.end());
    parts["xl/worksheets/sheet2.xml"].assign(sheet2.begin(), sheet2.end());
    parts["xl/charts/chart1.xml"].assign(chart.begin(), chart.end());
    parts["xl/worksheets/_rels/sheet2.xml.rels"] = {'x'};
    return parts;
}

std::string text_of(const PartMap& parts, const std::string& name) {
    const auto& bytes = parts.at(name);
    return {bytes.begin(), bytes.end()};
}

TEST(SheetRename, RenamesTheSheetAndEveryReference) {
    PartMap parts = workbook_parts();
    PatchReport report;
    ASSERT_TRUE(rename_sheet(parts, {"Sheet1", "Data", true}, report));
    const std::string workbook = text_of(parts, "xl/workbook.xml");
    EXPECT_NE(workbook.find("<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_NE(workbook.find("<sheet name=\"Sheet10\""), std::string::npos);
    EXPECT_NE(workbook.find(">Data!$A$1:$C$9<"), std::string::npos);
    // The empty shared formula keeps its form; untouched references keep
    // their bytes; a rewritten formula keeps its meaning.
    EXPECT_EQ(text_of(parts, "xl/worksheets/sheet2.xml"),
              "<worksheet><c><f t=\"shared\" si=\"0\"/></c><c><f>SUM(Data!A1:A3)&amp;A</f></c>"
              "<c><f>Sheet10!A1</f></c></worksheet>");
    EXPECT_EQ(text_of(parts, "xl/charts/chart1.xml"), "<c:chart><c:f>Data!$B$1</c:f></c:chart>");
    // workbook, defined names, sheet2, chart1 scanned; all four changed.
    EXPECT_EQ(report.parts_scanned, 4u);
    EXPECT_EQ(report.parts_modified, 4u);
    // One each for the sheet element, the defined name, the SUM formula and the chart formula.
    EXPECT_EQ(report.replacements_applied, 4u);
}

TEST(SheetRename, EscapesNamesAndHonoursTheReferenceSwitch) {
    PartMap parts = workbook_parts();
    PatchReport report;
    ASSERT_TRUE(rename_sheet(parts, {"R&D", "Q\"A", false}, report));
    EXPECT_NE(text_of(parts, "xl/workbook.xml").find("<sheet name=\"Q&quot;A\" sheetId=\"2\""), std::string::npos);
    // With the switch off no formulas are visited, so the workbook is the one part scanned.
    EXPECT_EQ(report.parts_scanned, 1u);
    EXPECT_EQ(report.parts_modified, 1u);
    EXPECT_EQ(text_of(parts, "xl/worksheets/sheet2.xml"), text_of(workbook_parts(), "xl/worksheets/sheet2.xml"));
}

TEST(SheetRename, Failures) {
    PartMap parts = workbook_parts();
    PatchReport report;
    // The old name is looked up by exact case, unlike the clash check below, where SHEET10
    // collides with Sheet10.
    auto unknown = rename_sheet(parts, {"sheet1", "X", true}, report);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(fmt_patch_error(unknown.error()), "text not found in xl/workbook.xml: sheet1");
    auto duplicate = rename_sheet(parts, {"Sheet1", "SHEET10", true}, report);
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(fmt_patch_error(duplicate.error()), "invalid sheet name \"SHEET10\": another sheet has this name");
    auto bad = rename_sheet(parts, {"Sheet1", "a/b", true}, report);
    ASSERT_FALSE(bad);
    // The failed calls share this map, and its workbook must still equal a fresh one: a refused
    // rename writes nothing there.
    EXPECT_EQ(text_of(parts, "xl/workbook.xml"), text_of(workbook_parts(), "xl/workbook.xml"));
    PartMap empty;
    auto missing = rename_sheet(empty, {"a", "b", true}, report);
    EXPECT_EQ(fmt_patch_error(missing.error()), "missing part: xl/workbook.xml");
}

TEST(SheetRename, NewNamesAreCheckedLikeAWorkbookStoresThem) {
    // Each emoji is one character but two UTF-16 units, so 15 of them use 30 of the 31 units a
    // name may have. One more letter fits, two do not.
    std::string emoji15;
    for (int i = 0; i < 15; ++i) emoji15 += "\xF0\x9F\x98\x80";
    const struct {
        // The name with the NUL is built with an explicit length, since a plain literal would end
        // at the NUL and test the empty name instead.
        std::string name;
        bool valid;
    } cases[] = {
        {"Plain", true},
        {std::string("\0Sheet1", 7), false},  // a character XML cannot store
        {"a\x01" "b", false},
        {"'quoted", false},
        {"quoted'", false},
        {"Bob's", true},
        {emoji15 + "a", true},     // 31 UTF-16 units
        {emoji15 + "ab", false},   // 32 UTF-16 units, 17 characters
        {"a:b", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!sheet_name_fault(c.name).has_value(), c.valid) << c.name;
    // Names equal under full case folding are the same sheet.
    EXPECT_FALSE(check_sheet_names({"STRASSE", "Stra\xC3\x9F" "e"}, {"Stra\xC3\x9F" "e"}));
    // Capital sigma and final sigma both fold to the ordinary small sigma, so the two names clash.
    EXPECT_FALSE(check_sheet_names({"\xCE\xA3", "\xCF\x82"}, {"\xCF\x82"}));
    // The second list repeats an entry of the first, and that entry must not clash with itself.
    EXPECT_TRUE(check_sheet_names({"Alpha", "Beta"}, {"Beta"}));
}

TEST(SheetRename, PrefixedWorkbooksAndFormulasOfFormatsAndValidations) {
    const std::string workbook =
        "<x:workbook xmlns:x=\"m\"><x:sheets><x:sheet name=\"Sheet1\" sheetId=\"1\"/>"
        "<x:sheet name=\"Other\" sheetId=\"2\"/></x:sheets></x:workbook>";
    const std::string sheet =
        "<worksheet><conditionalFormatting><cfRule><formula>Sheet1!$A$1&gt;0</formula></cfRule>"
        "</conditionalFormatting><dataValidations><dataValidation><formula1>Sheet1!$B$1:$B$9</formula1>"
        "<formula2>Sheet1!C1</formula2></dataValidation></dataValidations></worksheet>";
    PartMap parts;
    parts["xl/workbook.xml"].assign(workbook.begin(), workbook.end());
    parts["xl/worksheets/sheet1.xml"].assign(sheet.begin(), sheet.end());
    PatchReport report;
    ASSERT_TRUE(rename_sheet(parts, {"Sheet1", "New Name", true}, report));
    EXPECT_NE(text_of(parts, "xl/workbook.xml").find("<x:sheet name=\"New Name\" sheetId=\"1\"/>"), std::string::npos);
    // The apostrophes that quote the new name are written as &apos; inside element text, and the
    // &gt; of the rewritten formula is escaped again.
    EXPECT_EQ(text_of(parts, "xl/worksheets/sheet1.xml"),
              "<worksheet><conditionalFormatting><cfRule><formula>&apos;New Name&apos;!$A$1&gt;0</formula></cfRule>"
              "</conditionalFormatting><dataValidations><dataValidation><formula1>&apos;New Name&apos;!$B$1:$B$9"
              "</formula1><formula2>&apos;New Name&apos;!C1</formula2></dataValidation></dataValidations></worksheet>");
    EXPECT_EQ(report.replacements_applied, 4u);
    // Works on the map as already renamed, so the clash is with the "New Name" written by the call
    // above.
    auto folded = rename_sheet(parts, {"Other", "NEW NAME", true}, report);
    ASSERT_FALSE(folded);
    EXPECT_EQ(fmt_patch_error(folded.error()), "invalid sheet name \"NEW NAME\": another sheet has this name");
}

}  // namespace
}  // namespace quorvane::patch
