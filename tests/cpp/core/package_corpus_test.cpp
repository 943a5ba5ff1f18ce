// The package layer over the real documents of the shared corpus: every part
// of every package reads, every XML part tokenizes to its end, and every
// relationships part parses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/errors.hpp"
#include "core/package.hpp"
#include "core/sniff_format.hpp"
#include "core/xml.hpp"
#include "corpus_dir.hpp"

namespace quorvane {
namespace {

// A folder that does not exist is skipped, so a corpus with some of the kinds still works.
// Directory iteration has no fixed order, and sorting makes each run visit the files in the same
// sequence.
std::vector<std::filesystem::path> corpus_packages() {
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"docx", "xlsx", "pptx"}) {
        std::filesystem::path folder = testing::corpus_dir() / kind;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Returns an empty string on success and otherwise the reason, so a failed comparison prints it.
// Reaching the end of input is not enough: the depth must also be back at zero.
std::string tokenize_to_end(std::string_view text) {
    xml::Tokenizer tokens(text);
    for (;;) {
        auto event = tokens.next();
        if (!event) return event.error().message;
        if (event->kind == xml::EventKind::EndOfInput) return tokens.depth() == 0 ? "" : "elements left open";
    }
}

TEST(PackageCorpus, EveryPartReadsAndEveryXmlPartTokenizes) {
    QV_REQUIRE_CORPUS();
    auto files = corpus_packages();
    // Without this check an empty corpus would pass, since the loop would have nothing to test.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        ByteBuffer bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(sniff_format(bytes).has_value());
        auto package = open_package(bytes);
        ASSERT_TRUE(package) << package_error_text(package.error());
        for (std::size_t i = 0; i < package->archive.size(); ++i) {
            const std::string name(package->archive.entry(i).name);
            if (name.ends_with('/')) continue;  // folder entries
            auto text = read_part_text(*package, name);
            ASSERT_TRUE(text) << name << ": " << package_error_text(text.error());
            // The outer result reports read errors and the inner optional reports absence. A name
            // taken from the archive itself must be found.
            ASSERT_TRUE(*text) << name;
            if (name.ends_with(".xml") || name.ends_with(".rels")) {
                EXPECT_EQ(tokenize_to_end(**text), "") << name;
            }
            // This runs for every part, with or without relationships, because an absent
            // relationships part counts as success.
            auto relationships = read_relationships(*package, name);
            EXPECT_TRUE(relationships) << name;
        }
        // The empty name stands for the package itself, whose relationships are in _rels/.rels.
        EXPECT_TRUE(read_relationships(*package, ""));
    }
}

}  // namespace
}  // namespace quorvane
