#pragma once
// What the worksheet fuzz target runs on each input. A broken invariant
// aborts. (The CSV reader and the tables form of whole packages have their
// targets in office_harnesses.hpp.) Run it with `scripts/fuzz.sh 60 worksheet`.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_writer.hpp"
#include "core/xml.hpp"
#include "xlsx/number_format.hpp"
#include "xlsx/table_ir.hpp"

namespace quorvane::fuzz {

inline void require_xlsx(bool condition) {
    if (!condition) std::abort();
}

// A worksheet: the input up to its first zero byte is a custom number format
// code (style 1), the rest the worksheet part. Both roads must give UTF-8.
inline void exercise_worksheet_with_format_code(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string_view code = cut == std::string_view::npos ? std::string_view{} : input.substr(0, cut);
    const std::string_view sheet = cut == std::string_view::npos ? input : input.substr(cut + 1);

    for (double value : {0.0, -1234.5678, 45292.75, 1e300, -1e-300}) {
        const NumberFormat format = classify_format_code(164, code);
        std::string text = format_fixed(value, format.decimals, format.thousands);
        append_date_time(text, value, true, format);
        append_shortest_stored_number(text, code);
        require_xlsx(is_valid_utf8(text));
    }

    PackageWriter writer;
    const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    writer.add_package_relationship({"rId1", std::string(rel) + "/officeDocument", "xl/workbook.xml", {}});
    std::string styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"" +
                         escape_xml_attr(utf8_lossy(code)) +
                         "\"/></numFmts><cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
                         "<xf numFmtId=\"10\"/></cellXfs></styleSheet>";
    // Built before the chain below: a temporary made on only some of its
    // paths confuses the compiler's initialisation check.
    const std::vector<Relationship> sheet_relationships{
        {"rId1", std::string(rel) + "/worksheet", "worksheets/sheet1.xml", std::nullopt}};
    bool written =
        writer.write_part("xl/workbook.xml",
                          std::string_view("<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/>"
                                           "</sheets></workbook>"))
            .has_value() &&
        writer
            .write_part_relationships("xl/workbook.xml", sheet_relationships)
            .has_value() &&
        writer.write_part("xl/styles.xml", std::string_view(styles)).has_value() &&
        writer.write_part("xl/sharedStrings.xml", std::string_view("<sst><si><t>a</t></si><si/></sst>"))
            .has_value() &&
        writer.write_part("xl/worksheets/sheet1.xml", as_bytes(sheet)).has_value();
    require_xlsx(written);
    auto package = std::move(writer).finish_package();
    require_xlsx(package.has_value());
    for (bool style_aware : {false, true}) {
        XlsxReadOptions options;
        options.style_aware_values = style_aware;
        auto json = xlsx_tables_ir_json(Bytes(*package), options);
        if (json) require_xlsx(is_valid_utf8(*json));
    }
}

}  // namespace quorvane::fuzz
