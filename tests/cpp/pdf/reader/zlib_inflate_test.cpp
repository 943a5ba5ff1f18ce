#include "reader/zlib_inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace folioscope::detail {
namespace {

std::string zlib_packed(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    packed.resize(size);
    return packed;
}

// Text that packs a few times over, as content streams do (runs of one byte
// pack past 100:1, beyond what the first buffer holds).
std::string content_like(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) text += "BT /F1 10 Tf " + std::to_string(i * 7919 % 10007) + " 0 Td (w) Tj ET\n";
    text.resize(size);
    return text;
}

// Every outcome, with the bytes of an inflated result and an empty buffer
// otherwise; the cap holds exactly.
TEST(ZlibInflate, InflatesWithinTheCap) {
    struct Case {
        const char* label;
        std::string data;
        std::string packed;
        std::uint64_t cap;
        InflateOutcome outcome;
    };
    const std::string text = content_like(100000);
    const std::string zeros(300000, '\0');
    const Case cases[] = {
        {"fits the first buffer", text, zlib_packed(text), 1 << 20, InflateOutcome::Inflated},
        {"needs several attempts", zeros, zlib_packed(zeros), 1 << 20, InflateOutcome::Inflated},
        {"exactly the cap", zeros, zlib_packed(zeros), zeros.size(), InflateOutcome::Inflated},
        {"one byte past the cap", zeros, zlib_packed(zeros), zeros.size() - 1, InflateOutcome::OverCap},
        {"damaged", text, zlib_packed(text).substr(0, 200) + std::string(50, 'x'), 1 << 20, InflateOutcome::Failed},
        {"not zlib", text, "plain text, not packed", 1 << 20, InflateOutcome::Failed},
    };
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    ASSERT_TRUE(decompressor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out = "stale";
        EXPECT_EQ(inflate_zlib(*decompressor, c.packed, c.cap, out), c.outcome);
        if (c.outcome == InflateOutcome::Inflated) {
            EXPECT_EQ(out, c.data);
            EXPECT_LE(out.capacity(), c.cap);
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

// A result read once is handed over in the buffer it was inflated into, with
// no copy; fitting it moves it to its own size only when it leaves most of
// that buffer unused.
TEST(ZlibInflate, OnlyAResultKeptForLaterIsFittedToItsSize) {
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    ASSERT_TRUE(decompressor);
    const std::string zeros(300000, '\0');
    std::string sparse;
    ASSERT_EQ(inflate_zlib(*decompressor, zlib_packed(zeros), 1 << 20, sparse), InflateOutcome::Inflated);
    EXPECT_GT(sparse.capacity(), 2 * sparse.size());  // the last attempt's room, not copied
    fit_to_size(sparse);
    EXPECT_EQ(sparse, zeros);
    EXPECT_LE(sparse.capacity(), 2 * sparse.size());

    const std::string text = content_like(100000);
    std::string filled;
    ASSERT_EQ(inflate_zlib(*decompressor, zlib_packed(text), text.size(), filled), InflateOutcome::Inflated);
    const char* const data = filled.data();
    fit_to_size(filled);
    EXPECT_EQ(filled, text);
    EXPECT_EQ(filled.data(), data);
}

}  // namespace
}  // namespace folioscope::detail
