#pragma once
// A small writer of raw PDF files for tests: numbered objects, streams
// (optionally FlateDecode-compressed), a cross-reference table and a trailer.
// Bodies are written as given, so a test can build exactly the (possibly
// broken) structure it needs.
//
//   PdfBuilder pdf;
//   int content = pdf.add_stream("", "BT /F1 12 Tf (Hi) Tj ET");
//   int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
//   pdf.add_page_tree({pdf.page(content, "/Font << /F1 " + ref(font) + " >>")});
//   std::string bytes = pdf.build();
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace folioscope::testing {

// "N 0 R".
inline std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// zlib-wrapped deflate, as FlateDecode expects.
inline std::string flate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

class PdfBuilder {
public:
    // Reserves an object number whose body is set later (for forward
    // references such as a page's Parent).
    int reserve() {
        bodies_.emplace_back();
        return static_cast<int>(bodies_.size());
    }

    void set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body); }

    int add(std::string body) {
        bodies_.push_back(std::move(body));
        return static_cast<int>(bodies_.size());
    }

    // A stream object. `dict_entries` are extra entries ("/Subtype /Form");
    // Length (and Filter when `compress`) are added.
    static std::string stream_body(std::string_view dict_entries, std::string_view data, bool compress = false) {
        const std::string stored = compress ? flate(data) : std::string(data);
        std::string body = "<< /Length " + std::to_string(stored.size());
        if (compress) body += " /Filter /FlateDecode";
        if (!dict_entries.empty()) body += " " + std::string(dict_entries);
        body += " >>\nstream\n" + stored + "\nendstream";
        return body;
    }

    int add_stream(std::string_view dict_entries, std::string_view data, bool compress = false) {
        return add(stream_body(dict_entries, data, compress));
    }

    // A page dictionary body (without Parent: add_page_tree sets it) with
    // the given content stream and resource entries ("/Font << ... >>").
    static std::string page(int content, std::string_view resource_entries = "",
                            std::string_view extra = "/MediaBox [0 0 612 792]") {
        std::string body = "<< /Type /Page";
        if (content > 0) body += " /Contents " + ref(content);
        if (!resource_entries.empty()) body += " /Resources << " + std::string(resource_entries) + " >>";
        if (!extra.empty()) body += " " + std::string(extra);
        return body + " >>";
    }

    // Adds the given page bodies (each "<< ... >>") under one Pages node with
    // `pages_extra` entries, and a Catalog; returns the catalog's number.
    int add_page_tree(const std::vector<std::string>& page_bodies, std::string_view pages_extra = "") {
        const int pages = reserve();
        std::string kids;
        for (const std::string& body : page_bodies) {
            // Insert the Parent entry right after the opening "<<".
            const int page_number = add("<< /Parent " + ref(pages) + body.substr(2));
            kids += ref(page_number) + " ";
        }
        set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_bodies.size()) +
                       (pages_extra.empty() ? "" : " " + std::string(pages_extra)) + " >>");
        root_ = add("<< /Type /Catalog /Pages " + ref(pages) + " >>");
        return root_;
    }

    void set_root(int number) { root_ = number; }

    // The whole file: header, objects, xref table, trailer (Root plus
    // `trailer_extra`), startxref and %%EOF.
    std::string build(std::string_view trailer_extra = "", std::string_view header = "%PDF-1.7") const {
        std::string out(header);
        out += "\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (std::size_t offset : offsets) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1);
        if (root_ > 0) out += " /Root " + ref(root_);
        if (!trailer_extra.empty()) out += " " + std::string(trailer_extra);
        out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<std::string> bodies_;
    int root_ = 0;
};

// A document with one page per content text, no resources.
inline std::string pdf_with_pages(const std::vector<std::string>& contents, std::string_view resource_entries = "") {
    PdfBuilder pdf;
    std::vector<std::string> pages;
    for (const std::string& content : contents) pages.push_back(PdfBuilder::page(pdf.add_stream("", content), resource_entries));
    pdf.add_page_tree(pages);
    return pdf.build();
}

}  // namespace folioscope::testing
