/*
 * Writes the given PDF bytes into a scratch folder, runs qpdf on them through the shell and
 * returns the encrypted file's bytes, removing the folder before it returns.
 */
#pragma once
// Encrypts a test PDF with the qpdf command-line tool (AES-256); none when
// the tool is missing or fails.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace folioscope::testing {

inline std::optional<std::string> encrypt_with_qpdf(const std::string& pdf, const std::string& user_password,
                                                   const std::string& owner_password = "owner-secret") {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qv-encrypt-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "in.pdf";
    const fs::path out = dir / "out.pdf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before qpdf opens it.
    std::ofstream(in, std::ios::binary) << pdf;
    const std::string command = "qpdf --encrypt '" + user_password + "' '" + owner_password + "' 256 -- '" +
                                in.string() + "' '" + out.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::optional<std::string> result;
    // qpdf also exits non-zero when it only has warnings, and that gives an empty optional too.
    if (status == 0) {
        std::ifstream file(out, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        result = bytes.str();
    }
    fs::remove_all(dir);
    return result;
}

}  // namespace folioscope::testing
