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

// Text that packs about 3:1, as content streams do, and runs of one byte that
// pack past 100:1, which the first buffer cannot hold.
std::string content_like(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) text += "BT /F1 10 Tf " + std::to_string(i * 7919 % 10007) + " 0 Td (w) Tj ET\n";
    text.resize(size);
    return text;
}

// The outcome and the bytes are the same whatever room the buffer brings:
// none, a little, or far more than the data needs (with stale bytes in it).
TEST(ZlibInflate, OutcomeDoesNotDependOnTheRoomOfTheBuffer) {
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
        for (std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{2} << 20}) {
            SCOPED_TRACE(std::string(c.label) + ", room " + std::to_string(room));
            std::string out(room, 's');
            EXPECT_EQ(inflate_zlib(*decompressor, c.packed, c.cap, out), c.outcome);
            if (c.outcome == InflateOutcome::Inflated) {
                EXPECT_EQ(out, c.data);
            } else {
                EXPECT_TRUE(out.empty());
            }
        }
    }
}

// A result that leaves most of a reused buffer unused is copied out at its
// own size and the buffer stays for the next stream; one that fills most of
// it takes the buffer; a buffer past the kept room is let go.
TEST(ZlibInflate, TakingAResultKeepsItNearItsSize) {
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    ASSERT_TRUE(decompressor);
    const std::string small = content_like(10000);
    const std::string large = content_like(60000);

    std::string buffer;
    buffer.reserve(256 << 10);
    const std::size_t room = buffer.capacity();
    ASSERT_EQ(inflate_zlib(*decompressor, zlib_packed(small), 1 << 20, buffer), InflateOutcome::Inflated);
    EXPECT_EQ(buffer.capacity(), room);  // no new buffer for data that fits
    std::string out;
    take_inflated(buffer, out);
    EXPECT_EQ(out, small);
    EXPECT_LE(out.capacity(), 2 * out.size());
    EXPECT_EQ(buffer.capacity(), room);

    std::string fitting;
    ASSERT_EQ(inflate_zlib(*decompressor, zlib_packed(large), large.size(), fitting), InflateOutcome::Inflated);
    const char* const data = fitting.data();
    std::string filled;
    take_inflated(fitting, filled);
    EXPECT_EQ(filled, large);
    EXPECT_EQ(filled.data(), data);  // not copied
    EXPECT_EQ(fitting.capacity(), std::string().capacity());

    std::string huge;
    huge.reserve(kept_inflate_buffer_bytes + 1);
    ASSERT_EQ(inflate_zlib(*decompressor, zlib_packed(small), 1 << 20, huge), InflateOutcome::Inflated);
    std::string copied;
    take_inflated(huge, copied);
    EXPECT_EQ(copied, small);
    EXPECT_LT(huge.capacity(), kept_inflate_buffer_bytes);
}

}  // namespace
}  // namespace folioscope::detail
