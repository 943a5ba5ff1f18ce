/*
 * Checks a store of inflated object streams that readers share, looked up by object number
 * together with the stored bytes. Tests put streams in with keep and ask for them with find, which
 * gives null for anything not held. They also cover the byte cap and the final stop.
 */
#include "reader/inflated_object_streams.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/limits.hpp"

namespace folioscope::detail {
namespace {

std::shared_ptr<const std::string> bytes(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// A stream is taken only by a reader holding the very stored bytes it was
// inflated from: an update of the file may reuse the number for another.
TEST(InflatedObjectStreams, GivesAStreamOnlyForItsOwnStoredBytes) {
    // Declared before the store, so the views into it stay valid for as long as the store exists.
    const std::string file = "packed-old packed-new";
    const std::string_view old_stored = std::string_view(file).substr(0, 10);
    const std::string_view new_stored = std::string_view(file).substr(11);
    InflatedObjectStreams kept;
    kept.keep(7, old_stored, bytes("old members"));
    // The second stream under number 7 joins the first and does not replace it.
    kept.keep(7, new_stored, bytes("new members"));

    const struct {
        std::uint32_t number;
        std::string stored;  // a copy, as the library hands stored bytes out
        const char* expected;
    } cases[] = {
        {7, "packed-old", "old members"},
        {7, "packed-new", "new members"},
        {7, "packed-odd", nullptr},
        {8, "packed-old", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = kept.find(c.number, c.stored);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << c.number << " " << c.stored;
        } else {
            ASSERT_NE(found, nullptr) << c.number << " " << c.stored;
            EXPECT_EQ(*found, c.expected);
        }
    }
}

TEST(InflatedObjectStreams, KeepsWithinItsCapEachStreamOnceAndUntilItStops) {
    const std::string file = "a b";
    InflatedObjectStreams kept;
    kept.keep(1, std::string_view(file).substr(0, 1), bytes("first"));
    kept.keep(1, std::string_view(file).substr(0, 1), bytes("again"));
    EXPECT_EQ(*kept.find(1, "a"), "first");
    // Five bytes is "first" alone; holding "again" as well would make ten.
    EXPECT_EQ(kept.kept_bytes(), 5u);

    // With 5 bytes already held, this stream would bring the total to one byte over the cap, so it
    // is refused and the earlier one stays.
    const std::string large(quorvane::limits::pdf_kept_object_stream_bytes - 4, 'x');
    kept.keep(2, std::string_view(file).substr(2, 1), bytes(large));
    EXPECT_EQ(kept.find(2, "b"), nullptr);
    EXPECT_EQ(kept.kept_bytes(), 5u);

    // Stopping releases what is held and also turns away later streams.
    kept.stop_keeping();
    kept.keep(3, std::string_view(file).substr(2, 1), bytes("late"));
    EXPECT_EQ(kept.find(1, "a"), nullptr);
    EXPECT_EQ(kept.find(3, "b"), nullptr);
    EXPECT_EQ(kept.kept_bytes(), 0u);
}

}  // namespace
}  // namespace folioscope::detail
