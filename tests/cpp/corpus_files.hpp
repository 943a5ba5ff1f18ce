#pragma once
// The files of one corpus folder, for the tests that sweep the corpus.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_dir.hpp"

namespace quorvane::testing {

// The regular files of corpus/<folder> with this extension (".pdf"), sorted
// by path; none when the folder is missing.
inline std::vector<std::filesystem::path> corpus_files(std::string_view folder, std::string_view extension) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = corpus_dir() / folder;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes of a file (empty when it cannot be read).
inline std::string read_corpus_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quorvane::testing
