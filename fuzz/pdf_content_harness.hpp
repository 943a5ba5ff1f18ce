#pragma once
// What the content fuzz target runs on each input, shared with the test that
// replays saved inputs: tokenizing (with and without comment stripping),
// every operand reached through the public accessors, the path collector
// fed with the fuzzed operators and numbers, and word assembly over runs
// placed by the fuzzed "Td" operands. A broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_operations.hpp"
#include "content/page_content.hpp"
#include "content/path_collector.hpp"
#include "content/word_assembly.hpp"

namespace folioscope::fuzz {

inline void require_content(bool condition) {
    if (!condition) std::abort();
}

// Touches every byte and element of every operand, without recursion.
inline std::size_t walk_operands(std::span<const Operand> operands) {
    std::size_t total = 0;
    std::vector<std::span<const Operand>> stack{operands};
    while (!stack.empty()) {
        std::span<const Operand> level = stack.back();
        stack.pop_back();
        for (const Operand& operand : level) {
            for (char c : operand.text()) total += static_cast<unsigned char>(c);
            if (operand.number()) total += 1;
            if (operand.kind == OperandKind::Dictionary) {
                require_content(operand.items().size() % 2 == 0);
                for (std::size_t i = 0; i < operand.items().size(); i += 2)
                    require_content(operand.items()[i].kind == OperandKind::Name);
                (void)operand.find("MCID");
            }
            if (!operand.items().empty()) stack.push_back(operand.items());
        }
    }
    return total;
}

inline void drive_paths_and_words(const ContentOperations& content) {
    PathCollector paths(1);
    Matrix ctm;
    std::vector<TextItem> runs;
    float x = 0.0f, y = 0.0f, size = 10.0f;
    for (const Operation& operation : content.operations()) {
        require_content(!operation.op.empty());
        walk_operands(operation.operands);
        auto at = [&](std::size_t i) { return operation.operands[i].number_or(0.0f); };
        if (operation.op == "cm" && operation.operands.size() >= 6) {
            ctm = multiply_matrix(Matrix{at(0), at(1), at(2), at(3), at(4), at(5)}, ctm);
        } else if (operation.op == "Td" && operation.operands.size() >= 2) {
            x = at(0);
            y = at(1);
        } else if (operation.op == "Tf" && operation.operands.size() >= 2) {
            size = at(1);
        } else if (operation.op == "Tj" && !operation.operands.empty() && runs.size() < 4096) {
            TextItem run;
            run.text = std::string(operation.operands[0].text());
            run.x = x;
            run.y = y;
            run.font_size = run.height = size;
            run.width = static_cast<float>(run.text.size()) * size * 0.5f;
            runs.push_back(std::move(run));
        } else {
            paths.apply(operation.op, operation.operands, ctm);
        }
    }
    PathRecords records = std::move(paths).finish();
    for (const PageRect& rect : records.rects) require_content(rect.page == 1);
    std::size_t run_count = runs.size();
    std::vector<TextItem> words = assemble_words(std::move(runs));
    require_content(words.size() <= run_count);
}

inline void exercise_pdf_content(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string stripped = strip_content_comments(bytes);
    require_content(stripped.size() <= bytes.size());
    // Damaged content is read leniently: every input gives operations, and a
    // fault, when there is one, lies within the content.
    ContentOperations direct = tokenize_content(bytes);
    ContentOperations through_stripping = operations_of_content(bytes);
    require_content(direct.operations().size() <= size);
    if (direct.fault()) require_content(direct.fault()->offset <= size);
    drive_paths_and_words(direct);
    drive_paths_and_words(through_stripping);
}

}  // namespace folioscope::fuzz
