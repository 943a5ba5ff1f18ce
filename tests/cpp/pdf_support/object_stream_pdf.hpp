#pragma once
// A writer of test PDFs whose objects sit in one object stream, with a
// cross-reference stream: objects 1..n are written in the file body, objects
// n+1..n+m are the stream's members, the object stream is n+m+1 and the
// cross-reference stream n+m+2. The stream's header can be given as written,
// to build damaged ones.
#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"

namespace folioscope::testing {

struct ObjectStreamPdf {
    std::vector<std::string> body;     // objects 1..n, in the file body
    std::vector<std::string> members;  // objects n+1..n+m, in the object stream
    int root = 1;
    std::string header;  // the stream's header as written; built when empty
    bool compress = true;
};

inline std::string build_object_stream_pdf(const ObjectStreamPdf& spec) {
    const int first_member = static_cast<int>(spec.body.size()) + 1;
    const int stream_number = first_member + static_cast<int>(spec.members.size());
    const int xref_number = stream_number + 1;
    std::string header;
    std::string data;
    for (std::size_t i = 0; i < spec.members.size(); ++i) {
        header += std::to_string(first_member + static_cast<int>(i)) + " " + std::to_string(data.size()) + " ";
        data += spec.members[i] + "\n";
    }
    if (!spec.header.empty()) header = spec.header;
    header += "\n";
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < spec.body.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + spec.body[i] + "\nendobj\n";
    }
    offsets.push_back(out.size());
    out += std::to_string(stream_number) + " 0 obj\n" +
           PdfBuilder::stream_body("/Type /ObjStm /N " + std::to_string(spec.members.size()) + " /First " +
                                       std::to_string(header.size()),
                                   header + data, spec.compress) +
           "\nendobj\n";
    // Entries of 1 + 4 + 2 bytes: type, offset or stream number, index.
    std::string entries;
    auto entry = [&](int type, std::size_t field2, int field3) {
        entries += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((field2 >> shift) & 0xFF);
        entries += static_cast<char>((field3 >> 8) & 0xFF);
        entries += static_cast<char>(field3 & 0xFF);
    };
    entry(0, 0, 0xFFFF);
    for (std::size_t i = 0; i < spec.body.size(); ++i) entry(1, offsets[i], 0);
    for (std::size_t i = 0; i < spec.members.size(); ++i) entry(2, static_cast<std::size_t>(stream_number), static_cast<int>(i));
    entry(1, offsets.back(), 0);
    const std::size_t xref_offset = out.size();
    entry(1, xref_offset, 0);
    out += std::to_string(xref_number) + " 0 obj\n" +
           PdfBuilder::stream_body("/Type /XRef /W [1 4 2] /Size " + std::to_string(xref_number + 1) + " /Root " +
                                       ref(spec.root),
                                   entries) +
           "\nendobj\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
    return out;
}

}  // namespace folioscope::testing
