#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/page_content.hpp"
#include "content/text_runs.hpp"

namespace folioscope {
namespace {

std::vector<std::string> piece_texts(const ShownArray& shown) {
    std::vector<std::string> texts;
    for (const ShownPiece& piece : shown.pieces) texts.push_back(piece.text);
    return texts;
}

// One interpreter keeps one ShownArray for all its arrays: each split gives
// only its own array's pieces, long texts joined whole, however the pieces
// before were cut.
TEST(SplitShownArray, OneListServesArrayAfterArray) {
    auto operations = operations_of_content(
        "[(A long piece of text) -200 (continues) (here) -2000 (Next)] TJ [(Again, on its own line)] TJ [] TJ");
    const auto decode = [](const Operand& operand) { return std::optional<std::string>(operand.text()); };
    ShownArray shown;
    const std::vector<std::vector<std::string>> expected = {
        {"A long piece of text continueshere", "Next"}, {"Again, on its own line"}, {}};
    ASSERT_EQ(operations.operations().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        split_shown_array(operations.operations()[i].operands[0].items(), ShowArrayOptions{}, decode, shown);
        EXPECT_EQ(piece_texts(shown), expected[i]) << i;
    }
}

}  // namespace
}  // namespace folioscope
