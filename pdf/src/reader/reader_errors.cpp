// Every exception of the PDF library becomes a ReaderError value here; the
// rest of the tree never sees one. Compiled as C++17 (see reader_library.hpp).
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <string_view>

#include "reader_internal.hpp"

namespace folioscope {
namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    // Takes an unsigned char because std::tolower is undefined for negative values, which a plain
    // char above 127 can be.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                             [&](char a, char b) { return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b)); });
    return found != text.end();
}

template <std::size_t N>
bool mentions_any(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return contains_ignoring_case(text, w); });
}

// Damage the library could not recover from: a broken header is told apart
// from broken cross-reference data and object streams, which are structural.
ReaderErrorKind damaged_pdf_kind(std::string_view message) {
    // The library gives one code for all damage, so the kind is read from the wording of its
    // message. A message that matches neither list falls through to Parse.
    static constexpr std::array<std::string_view, 3> header_words{"PDF header", "not a PDF", "file header"};
    static constexpr std::array<std::string_view, 6> structure_words{
        "xref", "cross-reference", "object stream", "offset", "expected n n obj", "object id mismatch"};
    // Header words are tried first: a message with both "file header" and "xref" is
    // InvalidFileHeader.
    if (mentions_any(message, header_words)) return ReaderErrorKind::InvalidFileHeader;
    if (mentions_any(message, structure_words)) return ReaderErrorKind::InvalidStructure;
    return ReaderErrorKind::Parse;
}

// One library code covers every unsupported feature, so the wording decides: a message naming a
// security handler is an encryption matter, and one with none of these words is Unimplemented.
ReaderErrorKind unsupported_kind(std::string_view message) {
    static constexpr std::array<std::string_view, 4> encryption_words{"encrypt", "security handler", "crypt filter",
                                                                      "/Encrypt"};
    return mentions_any(message, encryption_words) ? ReaderErrorKind::UnsupportedSecurityHandler
                                                   : ReaderErrorKind::Unimplemented;
}

ReaderError from_library_exception(const QPDFExc& error) {
    const std::string message = error.what();
    // Only the unsupported and damaged codes need their message looked at; the others map
    // directly. The password code also arrives from open_in_library, which throws it when the user
    // password did not match.
    switch (error.getErrorCode()) {
        case qpdf_e_password: return {ReaderErrorKind::InvalidPassword, message};
        case qpdf_e_unsupported: return {unsupported_kind(message), message};
        case qpdf_e_damaged_pdf: return {damaged_pdf_kind(message), message};
        case qpdf_e_system: return {ReaderErrorKind::Io, message};
        default: return {ReaderErrorKind::Other, message};
    }
}

}  // namespace

// Groups the kinds that mean encryption stopped the reading, so callers need not know how the
// message was classified.
bool is_encryption_error(const ReaderError& error) {
    switch (error.kind) {
        case ReaderErrorKind::InvalidPassword:
        case ReaderErrorKind::UnsupportedSecurityHandler: return true;
        // This test is case-sensitive, unlike the word lists above: "Encrypted" with a capital
        // does not match.
        case ReaderErrorKind::Unimplemented: return error.message.find("encrypted") != std::string::npos;
        default: return false;
    }
}

namespace detail {

ReaderError reader_error_from_current_exception() {
    try {
        // Rethrows the exception being handled so the clauses below can sort it by type. With none
        // in flight, a bare throw ends the program, hence the rule to call this inside a catch.
        throw;
    } catch (const QPDFExc& error) {
        return from_library_exception(error);
    } catch (const QPDFSystemError& error) {
        return {ReaderErrorKind::Io, error.what()};
    } catch (const std::bad_alloc&) {
        return {ReaderErrorKind::Other, "out of memory while reading the PDF"};
    } catch (const std::exception& error) {
        return {ReaderErrorKind::Other, error.what()};
    } catch (...) {
        return {ReaderErrorKind::Other, "unknown failure of the PDF reader"};
    }
}

}  // namespace detail
}  // namespace folioscope
