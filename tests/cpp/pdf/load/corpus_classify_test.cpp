// Every PDF of the shared corpus loads (or fails with the specified text) and
// classifies without crashing; the class of each is printed for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "corpus_files.hpp"
#include "load/classify.hpp"
#include "load/load_document.hpp"
#include "reader/check_pdf_header.hpp"

namespace folioscope {
namespace {

namespace fs = std::filesystem;

// The files that do not load, with the text they fail with: one needs a
// real password.
const std::map<std::string, std::string> expected_failures = {
    {"encrypted-user-password-required.pdf", "PDF is encrypted"},
};

// The outcome of checking and loading one file: the error text, or none.
std::optional<std::string> load_failure(const std::string& bytes, std::optional<LoadedDocument>& loaded) {
    if (auto header = check_pdf_header(bytes); !header) return quorvane::inspect_error_text(header.error());
    auto result = load_pdf_document(bytes);
    if (!result) return quorvane::inspect_error_text(result.error());
    loaded.emplace(std::move(*result));
    return std::nullopt;
}

TEST(PdfCorpus, EveryFileLoadsOrFailsWithTheSpecifiedText) {
    const auto files = quorvane::testing::corpus_files("pdf", ".pdf");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        // The loaded document reads the bytes where they lie: they outlive it.
        const std::string bytes = quorvane::testing::read_corpus_file(path);
        std::optional<LoadedDocument> loaded;
        const auto failure = load_failure(bytes, loaded);
        const auto expected = expected_failures.find(name);
        if (expected != expected_failures.end()) {
            EXPECT_EQ(failure, expected->second) << name;
            continue;
        }
        ASSERT_FALSE(failure) << name << ": " << *failure;
        EXPECT_GT(loaded->page_count, 0u) << name;
        const DocumentClassification result = classify_document(loaded->document, {});
        std::cout << "  " << name << ": " << quorvane::pdf_classification_name(result.classification) << " "
                  << result.confidence << ", " << loaded->page_count << " pages, OCR " << result.pages_needing_ocr.size()
                  << "\n";
    }
}

}  // namespace
}  // namespace folioscope
