#pragma once
// Where the C++ tests find the corpus: QUORVANE_CORPUS, else the folder the
// build was configured with (../shared/corpus beside the repository). A test
// that needs it skips when it is missing, except under CI=true, where it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace quorvane::testing {

inline std::filesystem::path corpus_dir() {
    const char* setting = std::getenv("QUORVANE_CORPUS");
    return (setting != nullptr && *setting != '\0') ? std::filesystem::path(setting)
                                                    : std::filesystem::path(QV_CORPUS_DIR);
}

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quorvane::testing

// Skips the test when the corpus is missing (fails it under CI=true).
#define QV_REQUIRE_CORPUS()                                                                     \
    do {                                                                                        \
        if (!std::filesystem::is_directory(::quorvane::testing::corpus_dir())) {                \
            if (::quorvane::testing::in_ci()) FAIL() << "the corpus is missing (QUORVANE_CORPUS)"; \
            GTEST_SKIP() << "no corpus (set QUORVANE_CORPUS)";                                  \
        }                                                                                       \
    } while (false)
