/*
 * Builds whole XML texts for presentation parts whose content never varies with the document. The
 * slide master, layout and notes master start from presentation_root, which leaves the root tag
 * open, so each builder must close it, after its attributes if it has some, and later write the
 * matching end tag. The theme writes its own root, since it needs only the drawing namespace. The
 * functions share nothing but constants and can be called in any order.
 */
#include "pptx_writer_fixed_parts.hpp"

#include "writer_common.hpp"

namespace quorvane::writer {

namespace {

// Ties the names slides use to slots of the theme: bg1 resolves to lt1 and tx1 to dk1, which
// theme_part defines. Both masters carry it; the layout does not.
constexpr std::string_view kColorMap =
    R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>)";

// The root group takes id 1, so a shape added to the tree needs another id.
constexpr std::string_view kEmptyShapeTree =
    R"(<p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree>)";

}  // namespace

// The element name goes in unescaped and without its prefix: "sldMaster" opens p:sldMaster.
std::string presentation_root(std::string_view element) {
    std::string out(kXmlDeclaration);
    out += "<p:";
    out += element;
    out += R"( xmlns:p=")";
    out += kPresentationNamespace;
    out += R"(" xmlns:a=")";
    out += kDrawingNamespace;
    out += R"(" xmlns:r=")";
    out += kRelationshipsNamespace;
    out += '"';
    return out;
}

std::string slide_master_part() {
    std::string out = presentation_root("sldMaster");
    out += R"(><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>)";
    out += kEmptyShapeTree;
    out += "</p:cSld>";
    out += kColorMap;
    // rId1 is looked up in the slide master's own relationships, so the entry with that id must
    // lead to the layout.
    out += R"(<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>)";
    return out;
}

std::string slide_layout_part() {
    std::string out = presentation_root("sldLayout");
    // Adds the type attribute to the root tag left open above, then closes that tag.
    out += R"( type="blank"><p:cSld>)";
    out += kEmptyShapeTree;
    out += "</p:cSld></p:sldLayout>";
    return out;
}

std::string notes_master_part() {
    std::string out = presentation_root("notesMaster");
    out += "><p:cSld>";
    out += kEmptyShapeTree;
    out += "</p:cSld>";
    out += kColorMap;
    out += "</p:notesMaster>";
    return out;
}

// The least theme a presentation application accepts: the twelve scheme
// colours, the two scheme fonts and three entries in each style list.
std::string theme_part() {
    std::string out(kXmlDeclaration);
    out += R"(<a:theme xmlns:a=")";
    out += kDrawingNamespace;
    out += R"(" name="Office Theme"><a:themeElements><a:clrScheme name="Office">)"
           R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
           R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
           R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
           R"(<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>)"
           R"(<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6>)"
           R"(<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>)"
           R"(<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
           R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>)"
           R"(<a:fmtScheme name="Office"><a:fillStyleLst>)";
    // phClr stands for the colour given by the shape that refers to the style, so one fill text
    // serves both fill lists.
    constexpr std::string_view fill = R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)";
    for (int i = 0; i < 3; ++i) out += fill;
    out += "</a:fillStyleLst><a:lnStyleLst>";
    for (int i = 0; i < 3; ++i) {
        // Line widths are in EMU, 12700 to the point, so 6350 is half a point.
        out += R"(<a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)";
    }
    out += "</a:lnStyleLst><a:effectStyleLst>";
    for (int i = 0; i < 3; ++i) out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    out += "</a:effectStyleLst><a:bgFillStyleLst>";
    for (int i = 0; i < 3; ++i) out += fill;
    out += "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
    return out;
}

}  // namespace quorvane::writer
