// The main of a fuzz target in the normal build, where libFuzzer is not
// linked: it runs LLVMFuzzerTestOneInput once on every file it is given,
// directly or inside a folder (missing folders are passed over), so that
// every target compiles everywhere and its seeds and saved regression inputs
// replay under ctest. A broken invariant aborts, which fails the test; so
// does a target with no input at all, since its replay would prove nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> input_files(const std::filesystem::path& place) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) {
        files.push_back(place);
    } else if (std::filesystem::is_directory(place, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(place, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());  // the same order on every run
    return files;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& path : input_files(argv[i])) {
            std::vector<std::uint8_t> bytes = read_file(path);
            std::fprintf(stderr, "replay: %s\n", path.string().c_str());
            // An empty vector's data() may be null; libFuzzer never passes null.
            static const std::uint8_t kNothing = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs: give the target a seed folder fuzz/seeds/<name>/\n");
        return 1;
    }
    return 0;
}
