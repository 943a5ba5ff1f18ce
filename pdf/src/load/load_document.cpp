// Loading with the empty-password retry and the repaired second chances.
#include <algorithm>
#include <limits>

#include "core/pdf_header.hpp"
#include "load/load_document.hpp"
#include "reader/pdf_bytes.hpp"

namespace folioscope {
namespace {

std::expected<LoadedDocument, InspectError> loaded(Document document) {
    // Read before the return statement moves the document away; a count beyond 32 bits is clamped
    // to the maximum instead of wrapping.
    const std::size_t pages = document.page_count();
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(pages, std::numeric_limits<std::uint32_t>::max()));
    return LoadedDocument{std::move(document), count};
}

// The bytes from the PDF header on, when something comes before it: a
// byte-order mark and blanks, or a converter's banner or a mail header.
std::optional<std::string_view> without_prefix(std::string_view data) {
    const std::optional<std::size_t> header = quorvane::find_pdf_header(data);
    if (!header || *header == 0) return std::nullopt;
    return data.substr(*header);
}

// Tries single repairs before the combined one. A file with a banner and a cut marker gives three
// candidates: the whole with its marker completed, the part from the header on, and that part with
// its marker completed.
std::vector<std::string> repair_candidates(std::string_view data) {
    std::vector<std::string> candidates;
    push_candidate(candidates, repair_eof_marker(data), data);
    if (auto rest = without_prefix(data)) {
        push_candidate(candidates, std::string(*rest), data);
        push_candidate(candidates, repair_eof_marker(*rest), data);
    }
    return candidates;
}

}  // namespace

std::expected<Document, ReaderError> load_with_password_retry(std::shared_ptr<const std::string> bytes) {
    auto first = Document::load(bytes);
    if (first || !is_encryption_error(first.error())) return first;
    // An empty string is a password that was given, unlike the missing one of the first attempt,
    // so the library is handed "" rather than a null pointer.
    return Document::load(std::move(bytes), std::string());
}

std::expected<Document, ReaderError> load_borrowed_with_password_retry(std::string_view bytes) {
    auto first = Document::load_borrowed(bytes);
    if (first || !is_encryption_error(first.error())) return first;
    return Document::load_borrowed(bytes, std::string());
}

// The input is read where it lies (the caller keeps it for the whole
// conversion); only a repaired copy is owned by its document.
std::expected<LoadedDocument, InspectError> load_pdf_document(std::string_view bytes) {
    std::optional<std::string> repaired = repair_structure_type_names(bytes);
    std::shared_ptr<const std::string> owned;
    if (repaired) owned = std::make_shared<const std::string>(std::move(*repaired));
    // Everything below works on the repaired copy when there is one, so the later candidates carry
    // this repair too.
    const std::string_view data = owned ? std::string_view(*owned) : bytes;
    // The shared pointer lets the document keep the copy alive after this function returns.
    auto first = owned ? load_with_password_retry(owned) : load_borrowed_with_password_retry(data);
    if (first) return loaded(std::move(*first));

    for (std::string& candidate : repair_candidates(data)) {
        auto attempt = load_with_password_retry(std::make_shared<const std::string>(std::move(candidate)));
        if (attempt) return loaded(std::move(*attempt));
        // A candidate that fails for encryption ends the search: its error replaces that of the
        // first load and the remaining candidates are not tried.
        if (is_encryption_error(attempt.error())) return std::unexpected(map_load_error(std::move(attempt.error())));
    }
    // When no candidate loads, the caller gets the error of the first load, not that of the last
    // candidate.
    return std::unexpected(map_load_error(std::move(first.error())));
}

void push_candidate(std::vector<std::string>& candidates, std::optional<std::string> buffer,
                    std::string_view first_load) {
    if (!buffer || *buffer == first_load) return;
    if (std::find(candidates.begin(), candidates.end(), *buffer) != candidates.end()) return;
    candidates.push_back(std::move(*buffer));
}

std::optional<std::string> repair_eof_marker(std::string_view bytes) {
    // Looks at the last 1024 bytes, or at the whole input when it is shorter; the min keeps the
    // start offset from going below zero.
    const std::string_view tail = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 1024));
    if (tail.size() >= 5 && tail.find("%%EOF") != std::string_view::npos) return std::nullopt;
    // Blanks behind the marker would hide it from ends_with, so they are dropped and a single line
    // break is written after the completed marker.
    const std::string_view cut = trim_trailing_blanks(bytes);
    if (cut.size() < 4 || !cut.ends_with("%%EO")) return std::nullopt;
    std::string repaired;
    repaired.reserve(cut.size() + 2);
    repaired.append(cut);
    repaired += "F\n";
    return repaired;
}

InspectError map_load_error(ReaderError error) {
    switch (error.kind) {
        case ReaderErrorKind::InvalidPassword:
        case ReaderErrorKind::UnsupportedSecurityHandler: return InspectError::encrypted();
        case ReaderErrorKind::Unimplemented:
            // Not every unimplemented feature concerns encryption, so the error is tested before
            // its message is moved into a parse error.
            if (is_encryption_error(error)) return InspectError::encrypted();
            return InspectError::parse(std::move(error.message));
        case ReaderErrorKind::InvalidFileHeader: return InspectError::not_pdf("invalid PDF file header");
        case ReaderErrorKind::InvalidStructure: return InspectError::invalid_structure();
        case ReaderErrorKind::Io: return InspectError::io(std::move(error.message));
        default: return InspectError::parse(std::move(error.message));
    }
}

}  // namespace folioscope
