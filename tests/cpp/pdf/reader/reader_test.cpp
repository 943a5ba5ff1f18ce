/*
 * Exercises the reader from outside: loading, walking objects, page resources, stream decoding,
 * size budgets and reopening. A test adds numbered objects to a builder, closes them with a page
 * tree, loads the built bytes and looks the objects up again by the numbers the builder returned.
 * Byte counters belong to the loaded document and grow with its reads, so the budget tests load a
 * document of their own and depend on the order of their calls. Failures are checked as returned
 * values with an error kind, not as exceptions.
 */
#include "reader/reader.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/limits.hpp"
#include "pdf_support/flate_zeros.hpp"
#include "pdf_support/pdf_builder.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

Document must_load(std::string bytes, std::optional<std::string> password = std::nullopt) {
    auto doc = Document::load(std::move(bytes), std::move(password));
    EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message);
    return std::move(*doc);
}

TEST(PdfReader, LoadsPagesAndReadsValuesThroughReferences) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.add_stream("", "BT /F1 12 Tf (Hi) Tj ET");
    const int widths = pdf.add("[1 2.5 (str) /Nm true null]");
    pdf.add_page_tree({PdfBuilder::page(content, "/Font << /F1 " + ref(font) + " /F2 << /Subtype /Type3 >> >>",
                                        "/W " + ref(widths))});
    Document doc = must_load(pdf.build());
    ASSERT_EQ(doc.page_count(), 1u);
    const Object page = *doc.page(1);
    // The page keeps its identity as a reference although its keys can be read directly; get()
    // looks through the reference. Page numbers start at 1, so with one page both 0 and 2 give
    // nothing.
    EXPECT_TRUE(page.is_reference());
    EXPECT_FALSE(doc.page(0));
    EXPECT_FALSE(doc.page(2));

    const Object fonts = page.get("Resources").get("Font");
    EXPECT_FALSE(fonts.is_reference());
    // Reading through a reference does not lose it: F1 still gives its object number while get()
    // reads the font dictionary behind it. F2 is written in place, so it has no id, and the absent
    // F3 reads as null instead of failing.
    EXPECT_EQ(fonts.get("F1").reference_id(), (ObjectId{static_cast<std::uint32_t>(font), 0}));
    EXPECT_EQ(fonts.get("F1").get("BaseFont").as_name(), "Helvetica");
    EXPECT_TRUE(fonts.get("F1").get("Subtype").is_name("Type1"));
    EXPECT_TRUE(fonts.get("F2").is_dictionary());
    EXPECT_FALSE(fonts.get("F2").reference_id());
    EXPECT_TRUE(fonts.get("F3").is_null());

    const Object array = page.get("W");
    ASSERT_EQ(array.size(), 6u);
    EXPECT_EQ(array.at(0).as_integer(), 1);
    // Typed reads do not convert: 2.5 is a number but no integer, and the string at index 2 is no
    // name. Index 6 lies one past the six items and gives null, just as the null held at index 5
    // does.
    EXPECT_FALSE(array.at(1).as_integer());
    EXPECT_EQ(array.at(1).as_number(), 2.5);
    EXPECT_EQ(array.at(2).as_string(), "str");
    EXPECT_EQ(array.at(3).as_name(), "Nm");
    EXPECT_EQ(array.at(4).as_bool(), true);
    EXPECT_TRUE(array.at(5).is_null());
    EXPECT_TRUE(array.at(6).is_null());
    EXPECT_FALSE(array.at(2).as_name());

    EXPECT_EQ(doc.page_content_ids(page), (std::vector<ObjectId>{{static_cast<std::uint32_t>(content), 0}}));
    EXPECT_TRUE(doc.object({static_cast<std::uint32_t>(content), 0})->is_stream());
    // An id the file does not hold gives an empty result here, whereas get() on a missing key
    // gives a null Object.
    EXPECT_FALSE(doc.object({999, 0}));
    EXPECT_TRUE(doc.root().get("Pages").is_dictionary());
}

// Objects are values: copies and moves keep the object they name, a moved-from
// Object is the null object, and assignment replaces what was held.
TEST(PdfReader, ObjectsCopyAndMoveAsValues) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.add_stream("", "");
    pdf.add_page_tree({PdfBuilder::page(content, "/Font << /F1 " + ref(font) + " >>", "/W [7 (x) null]")});
    Document doc = must_load(pdf.build());
    const Object page = *doc.page(1);
    const Object f1 = page.get("Resources").get("Font").get("F1");
    const ObjectId font_id{static_cast<std::uint32_t>(font), 0};

    Object copy = f1;
    EXPECT_TRUE(copy.same_object(f1));
    EXPECT_EQ(copy.reference_id(), font_id);

    Object moved = std::move(copy);
    EXPECT_EQ(moved.reference_id(), font_id);
    // The moved-from object must end as the same null object a default Object is, not merely one
    // that reads as null; the three checks below pin that down.
    EXPECT_TRUE(copy.is_null());  // NOLINT(bugprone-use-after-move): moved-from is the null object
    EXPECT_FALSE(copy.is_reference());
    EXPECT_TRUE(copy.same_object(Object{}));

    Object target = page.get("W");
    target = moved;
    EXPECT_TRUE(target.same_object(f1));
    target = page.get("W");
    EXPECT_EQ(target.at(0).as_integer(), 7);
    target = Object{};
    EXPECT_TRUE(target.is_null());
    // Assigning through a second name for the same object makes this a self-assignment. An
    // operator that released its value before copying from the source would lose it; the move case
    // after it uses a real font reference, so a loss would show in the id.
    const Object& alias = target;
    target = alias;  // self-assignment keeps the value
    EXPECT_TRUE(target.is_null());
    Object& same = moved;
    moved = std::move(same);
    EXPECT_EQ(moved.reference_id(), font_id);

    // Grown vectors and entries keep every object intact.
    std::vector<Object> many;
    // Even slots hold the font and odd ones the string, so 98 must be the font and 99 the string
    // "x". Nothing is reserved, so the vector reallocates as it grows and carries the objects
    // already stored to new memory.
    for (int i = 0; i < 100; ++i) many.push_back(i % 2 == 0 ? f1 : page.get("W").at(1));
    EXPECT_EQ(many[98].get("BaseFont").as_name(), "Helvetica");
    EXPECT_EQ(many[99].as_string(), "x");
    EXPECT_TRUE(many[0].same_object(many[98]));

    // A null value held in the file and the default Object are both null but
    // not the same object.
    const Object held_null = page.get("W").at(2);
    // same_object() compares identity and not content: this null has a place in the array, so it
    // equals itself but not the default Object, although is_null() holds for both.
    EXPECT_TRUE(held_null.is_null());
    EXPECT_FALSE(held_null.same_object(Object{}));
    EXPECT_TRUE(held_null.same_object(held_null));
    EXPECT_TRUE(Object{}.same_object(Object{}));
}

TEST(PdfReader, PageResourcesComeFromThePageAndItsAncestors) {
    PdfBuilder pdf;
    const int inherited = pdf.add("<< /Font << /F1 << /Subtype /Type1 >> /F9 << /Subtype /TrueType >> >> >>");
    const int own_by_ref = pdf.add("<< /Font << /F1 << /Subtype /Type3 >> >> >>");
    const int content = pdf.add_stream("", "");
    // The first page names its resources by reference and the second writes them in place, while
    // the last argument gives the parent node a dictionary that both pages inherit. F1 stands both
    // in the first page's dictionary and in the inherited one, with different subtypes.
    pdf.add_page_tree({"<< /Type /Page /Contents " + ref(content) + " /Resources " + ref(own_by_ref) + " >>",
                       "<< /Type /Page /Resources << /Font << /F5 << >> >> >> >>"},
                      "/Resources " + ref(inherited));
    Document doc = must_load(pdf.build());
    ASSERT_EQ(doc.page_count(), 2u);

    const PageResources first = doc.page_resources(*doc.page(1));
    // A dictionary written in place goes to own and referenced ones go to by_reference, nearest
    // first. Page 1 therefore has no own dictionary and two references, its own object before the
    // inherited one; page 2 has one of each.
    EXPECT_FALSE(first.own);
    ASSERT_EQ(first.by_reference.size(), 2u);
    EXPECT_EQ(first.by_reference[0].reference_id()->number, static_cast<std::uint32_t>(own_by_ref));
    EXPECT_EQ(first.by_reference[1].reference_id()->number, static_cast<std::uint32_t>(inherited));

    const PageResources second = doc.page_resources(*doc.page(2));
    ASSERT_TRUE(second.own);
    EXPECT_TRUE(second.own->get("Font").has("F5"));
    ASSERT_EQ(second.by_reference.size(), 1u);

    // The nearest dictionary that names a font wins.
    const auto fonts = doc.page_fonts(*doc.page(1));
    // Page 1 gets F1 from its own dictionary, as Type3, and F9 from the parent; the parent's Type1
    // F1 is hidden. Page 2 has no F1 of its own, so F5, F1 and F9 make three, and the empty F5
    // dictionary still counts as a font.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].first, "F1");
    EXPECT_TRUE(fonts[0].second.get("Subtype").is_name("Type3"));
    EXPECT_EQ(fonts[1].first, "F9");
    EXPECT_EQ(doc.page_fonts(*doc.page(2)).size(), 3u);
}

// Entries come in key order without the null ones (held null, or a reference
// to a missing object); a visit stops when asked; arrays keep every item.
TEST(PdfReader, DictionaryEntriesSkipNullValuesAndArraysKeepAllItems) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Subtype /Type1 >>");
    const int content = pdf.add_stream("", "");
    pdf.add_page_tree({PdfBuilder::page(content, "", "/D << /Zed 3 /Gone null /Alpha " + ref(font) +
                                                         " /Missing 999 0 R /Mid (m) >> /A [1 null 999 0 R /N]")});
    Document doc = must_load(pdf.build());
    const Object dict = doc.page(1)->get("D");

    const auto entries = dict.entries();
    // Five keys are written. Gone holds null and Missing points to object 999, which does not
    // exist, so three remain, sorted as Alpha, Mid, Zed and not in file order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "Alpha");
    EXPECT_EQ(entries[0].second.reference_id()->number, static_cast<std::uint32_t>(font));
    EXPECT_EQ(entries[1].first, "Mid");
    EXPECT_EQ(entries[1].second.as_string(), "m");
    EXPECT_EQ(entries[2].first, "Zed");

    std::vector<std::string> visited;
    // The callback returns whether to go on. After Alpha one key is recorded and 1 < 2 continues;
    // after Mid there are two, so it returns false and Zed is not reached.
    dict.visit_entries([&](const std::string& key, const Object&) {
        visited.push_back(key);
        return visited.size() < 2;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"Alpha", "Mid"}));

    const std::vector<Object> items = doc.page(1)->get("A").items();
    // Positions carry meaning in an array, so the null and the dangling reference stay as null
    // items and the name keeps index 3. Asking a dictionary for items gives an empty list.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].as_integer(), 1);
    EXPECT_TRUE(items[1].is_null());
    EXPECT_TRUE(items[2].is_null());
    EXPECT_TRUE(items[3].is_name("N"));
    EXPECT_TRUE(dict.items().empty());
}

TEST(PdfReader, StreamsGiveStoredAndDecodedBytes) {
    PdfBuilder pdf;
    const int plain = pdf.add_stream("", "plain bytes");
    const int packed = pdf.add_stream("", "packed bytes", true);
    const int image = pdf.add_stream("/Filter /DCTDecode", "\xFF\xD8\xFF not really");
    const int broken = pdf.add_stream("/Filter /FlateDecode", "not deflate at all");
    pdf.add_page_tree({PdfBuilder::page(plain)});
    Document doc = must_load(pdf.build());
    auto stream = [&](int n) { return *doc.object({static_cast<std::uint32_t>(n), 0}); };

    EXPECT_EQ(doc.decoded_stream_data(stream(plain)), "plain bytes");
    EXPECT_FALSE(Document::has_filter(stream(plain)));
    EXPECT_EQ(doc.decoded_stream_data(stream(packed)), "packed bytes");
    EXPECT_TRUE(Document::has_filter(stream(packed)));
    // Stored bytes are those in the file before any filter is undone, so the packed stream must
    // differ from its text here. The image shows the other side: DCTDecode is not undone by the
    // reader, so decoding fails while the stored bytes remain readable.
    EXPECT_NE(doc.stored_stream_data(stream(packed)), "packed bytes");
    EXPECT_EQ(doc.stored_stream_data(stream(image)), "\xFF\xD8\xFF not really");
    EXPECT_EQ(doc.decoded_stream_data(stream(image)).error().kind, ReaderErrorKind::DecodeFailed);
    EXPECT_FALSE(doc.decoded_stream_data(stream(broken)));
    // The null object and a page dictionary are not streams; both calls return an error value
    // instead of failing hard.
    EXPECT_FALSE(doc.decoded_stream_data(Object{}));
    EXPECT_FALSE(doc.stored_stream_data(*doc.page(1)));
}

std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes. Each byte gives
    // two digits, high half first: 0x9C becomes 9 (156 >> 4) and C (156 & 15). The closing > is
    // the end mark ASCIIHexDecode looks for.
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out + ">";
}

// Flate streams in the forms documents use, and damaged ones: each decodes to
// what the library's own decoder gives. A damaged stream keeps the bytes that
// decoded before the damage.
TEST(PdfReader, FlateStreamsDecodeAlikeWhateverTheirForm) {
    const std::string text = "BT /F1 12 Tf 72 700 Td (Hello, flate) Tj ET\n";
    std::string repeated;
    for (int i = 0; i < 60000; ++i) repeated += text;  // 2.6 MB that packs over 100:1
    const std::string packed = testing::flate(text);
    std::string bad_checksum = packed;
    // A zlib stream ends with a four-byte checksum of the decoded data. The XOR with a nonzero
    // value is sure to change its last byte, while the compressed data before it stays whole, so
    // the full text is still expected.
    bad_checksum.back() = static_cast<char>(bad_checksum.back() ^ 0x5A);
    enum class Expect { Whole, Prefix, Fails };
    struct Case {
        const char* name;
        std::string dict;
        std::string stored;
        std::string decoded;
        Expect expect = Expect::Whole;
    };
    // The PNG predictor case has rows of one tag byte and four columns: ten bytes are two rows,
    // and dropping both zero tags leaves "abcdefgh". Its string needs the explicit length 10
    // because it starts with a NUL. Cutting ten bytes off the packed text removes the four
    // checksum bytes and six of compressed data, so only part of the text can come back.
    const std::vector<Case> cases = {
        {"name", "/Filter /FlateDecode", packed, text},
        {"one-element array", "/Filter [/FlateDecode] /DecodeParms [null]", packed, text},
        {"predictor 1", "/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 3 >>", packed, text},
        {"png predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
         testing::flate(std::string("\0abcd\0efgh", 10)), "abcdefgh"},
        {"two filters", "/Filter [/ASCIIHexDecode /FlateDecode]", hex_of(packed), text},
        {"empty", "/Filter /FlateDecode", testing::flate(""), ""},
        {"high ratio", "/Filter /FlateDecode", testing::flate(repeated), repeated},
        {"trailing bytes", "/Filter /FlateDecode", packed + "trailing junk", text},
        {"bad checksum", "/Filter /FlateDecode", bad_checksum, text},
        {"truncated", "/Filter /FlateDecode", packed.substr(0, packed.size() - 10), text, Expect::Prefix},
        {"truncated long", "/Filter /FlateDecode", testing::flate(repeated).substr(0, 4000), repeated, Expect::Prefix},
        {"not deflate", "/Filter /FlateDecode", "not deflate at all", "", Expect::Fails},
    };
    PdfBuilder pdf;
    std::vector<int> numbers;
    for (const Case& c : cases) {
        // Length is taken from the stored bytes after any cut, so the PDF around a damaged stream
        // stays well formed and the damage lies in the flate data alone.
        numbers.push_back(pdf.add("<< /Length " + std::to_string(c.stored.size()) + " " + c.dict + " >>\nstream\n" +
                                  c.stored + "\nendstream"));
    }
    pdf.add_page_tree({PdfBuilder::page(numbers.front())});
    Document doc = must_load(pdf.build());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::uint64_t before = doc.decoded_bytes_total();
        auto decoded = doc.decoded_stream_data(*doc.object({static_cast<std::uint32_t>(numbers[i]), 0}));
        if (c.expect == Expect::Fails) {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().kind, ReaderErrorKind::DecodeFailed);
            continue;
        }
        ASSERT_TRUE(decoded) << decoded.error().message;
        // The document's counter must rise by exactly the bytes handed out, also for a prefix from
        // a damaged stream.
        EXPECT_EQ(doc.decoded_bytes_total() - before, decoded->size());
        if (c.expect == Expect::Whole) {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
            EXPECT_TRUE(*decoded == c.decoded);
        } else {
            EXPECT_GT(decoded->size(), 0u);
            EXPECT_LT(decoded->size(), c.decoded.size());
            EXPECT_TRUE(c.decoded.starts_with(*decoded));
        }
    }
}

// Bytes kept after one decode are handed to the next decode of that stream,
// counted as a decode; later decodes decode again and give the same bytes.
// A borrowed input is read where it lies, as is its reopened copy's.
TEST(PdfReader, BorrowedBytesAreReadInPlace) {
    PdfBuilder pdf;
    const int content = pdf.add_stream("", "BT (in place) Tj ET");
    pdf.add_page_tree({PdfBuilder::page(content)});
    const std::string bytes = pdf.build();
    auto doc = Document::load_borrowed(bytes);
    ASSERT_TRUE(doc) << doc.error().message;
    // Equal data pointers prove that nothing was copied. The string must therefore outlive both
    // the document and its reopened copy.
    EXPECT_EQ(doc->bytes().data(), bytes.data());
    EXPECT_EQ(doc->decoded_stream_data(*doc->object({static_cast<std::uint32_t>(content), 0})), "BT (in place) Tj ET");
    auto again = doc->reopen();
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->bytes().data(), bytes.data());
    EXPECT_EQ(again->pages().size(), 1u);
}

TEST(PdfReader, KeptDecodedBytesServeTheNextDecodeOnce) {
    const std::string text = "BT /F1 12 Tf (kept) Tj ET";
    PdfBuilder pdf;
    const int content = pdf.add_stream("", text, true);
    pdf.add_page_tree({PdfBuilder::page(content)});
    Document doc = must_load(pdf.build());
    const Object stream = *doc.object({static_cast<std::uint32_t>(content), 0});

    auto first = doc.decoded_stream_data(stream);
    ASSERT_EQ(first, text);
    // The decoded string is moved into the document, so the rounds below compare with text and not
    // with first. Keeping bytes for the page, which is no stream, must leave the later decodes
    // unchanged.
    doc.keep_decoded_stream(stream, std::move(*first));
    doc.keep_decoded_stream(*doc.page(1), "not a stream");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t before = doc.decoded_bytes_total();
        EXPECT_EQ(doc.decoded_stream_data(stream), text);
        EXPECT_EQ(doc.decoded_bytes_total() - before, text.size());
    }
}

// Kept bytes past the document's remaining decode budget are not handed
// over: the stream fails as its decode would.
TEST(PdfReader, KeptDecodedBytesRespectTheDecodeBudget) {
    constexpr std::uint64_t mib = 1 << 20;
    const std::string small = testing::flate_zeros(16 * mib);
    const std::string large = testing::flate_zeros(253 * mib);
    auto body = [](const std::string& packed) {
        return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
               "\nendstream";
    };
    PdfBuilder pdf;
    const int kept = pdf.add(body(small));
    const int filler = pdf.add(body(large));
    pdf.add_page_tree({PdfBuilder::page(kept)});
    Document doc = must_load(pdf.build());
    const Object kept_stream = *doc.object({static_cast<std::uint32_t>(kept), 0});
    const Object filler_stream = *doc.object({static_cast<std::uint32_t>(filler), 0});

    auto decoded = doc.decoded_stream_data(kept_stream);
    ASSERT_TRUE(decoded);
    doc.keep_decoded_stream(kept_stream, std::move(*decoded));
    // The first decode took 16 MiB and eight of 253 MiB add 2024, which makes 2040 MiB. The next
    // line checks that less than 16 MiB of the budget is left, so the kept stream no longer fits
    // even though its bytes are at hand.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(doc.decoded_stream_data(filler_stream));
    ASSERT_LT(quorvane::limits::pdf_document_decoded_bytes - doc.decoded_bytes_total(), 16 * mib);
    auto again = doc.decoded_stream_data(kept_stream);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ReaderErrorKind::DecodeLimit);
}

// A stream that inflates past the per-stream cap fails, and fails at once the
// next time; memory stays near the cap.
TEST(PdfReader, DecodedSizeIsCapped) {
    // One MiB past the cap, so the limit is crossed during inflation, whatever the cap is set to.
    const std::string packed = testing::flate_zeros(quorvane::limits::pdf_stream_decoded_bytes + (1 << 20));

    PdfBuilder pdf;
    const int bomb = pdf.add("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                             packed + "\nendstream");
    pdf.add_page_tree({PdfBuilder::page(bomb)});
    Document doc = must_load(pdf.build());
    const Object stream = *doc.object({static_cast<std::uint32_t>(bomb), 0});
    auto first = doc.decoded_stream_data(stream);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind, ReaderErrorKind::DecodeLimit);
    // Remembered to show that the second attempt does no new work: it must report the same limit
    // while the counter stands still.
    const std::uint64_t after_first = doc.decoded_bytes_total();
    EXPECT_LE(after_first, quorvane::limits::pdf_stream_decoded_bytes);
    EXPECT_EQ(doc.decoded_stream_data(stream).error().kind, ReaderErrorKind::DecodeLimit);
    EXPECT_EQ(doc.decoded_bytes_total(), after_first);
}

// Stored bytes are what readers scan when decoding fails; one large stream
// read again and again (say, shared by every page) stops at the document cap.
TEST(PdfReader, StoredBytesAreCappedPerDocument) {
    const std::uint64_t size = std::uint64_t{64} << 20;
    PdfBuilder pdf;
    const int photo = pdf.add_stream("/Filter /DCTDecode", std::string(size, 'x'));
    pdf.add_page_tree({PdfBuilder::page(photo)});
    Document doc = must_load(pdf.build());
    const Object stream = *doc.object({static_cast<std::uint32_t>(photo), 0});
    // Whole reads that fit under the cap; a cap of 256 MiB, say, would give 4. Any remainder of
    // the division is smaller than one read, so the read after the loop must be refused in every
    // case.
    const std::uint64_t reads = quorvane::limits::pdf_document_stored_bytes / size;
    for (std::uint64_t i = 0; i < reads; ++i) ASSERT_TRUE(doc.stored_stream_data(stream)) << i;
    const auto refused = doc.stored_stream_data(stream);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ReaderErrorKind::DecodeLimit);
}

TEST(PdfReader, ReopenGivesAnIndependentDocumentOverTheSameBytes) {
    Document doc = must_load(testing::pdf_with_pages({"a", "b"}));
    auto again = doc.reopen();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page_count(), 2u);
    EXPECT_EQ(again->bytes().data(), doc.bytes().data());
}

// Reopened documents share only the immutable input: each thread reads its
// own document at the same time.
TEST(PdfReader, ReopenedDocumentsWorkOnSeparateThreads) {
    PdfBuilder pdf;
    std::vector<std::string> pages;
    for (int i = 0; i < 50; ++i) pages.push_back(PdfBuilder::page(pdf.add_stream("", "BT (page) Tj ET", true)));
    pdf.add_page_tree(pages);
    Document doc = must_load(pdf.build());
    std::vector<Document> copies;
    // All copies are opened here, before a thread starts, and neither this vector nor the counts
    // are resized while threads run.
    for (int i = 0; i < 4; ++i) copies.push_back(std::move(*doc.reopen()));
    std::vector<std::size_t> decoded(copies.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < copies.size(); ++t) {
        // The index is captured by value because the loop changes it while threads run. Each
        // thread writes only its own slot of decoded, so no lock is needed, and the joins come
        // before the slots are read.
        threads.emplace_back([&, t] {
            for (const Object& page : copies[t].pages()) {
                for (const ObjectId& id : copies[t].page_content_ids(page)) {
                    // A failed decode adds nothing, so it shows as a sum below the expected 750:
                    // fifty pages of the 15 bytes in "BT (page) Tj ET".
                    decoded[t] += copies[t].decoded_stream_data(*copies[t].object(id)).value_or("").size();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t bytes : decoded) EXPECT_EQ(bytes, 50u * 15u);
}

TEST(PdfReader, LoadFailuresAreValues) {
    // The header alone is plausible, but no object or page tree follows. Empty input is tried both
    // owned and borrowed; the default string_view also has a null data pointer.
    auto garbage = Document::load(std::string("%PDF-1.4\nnothing here at all"));
    ASSERT_FALSE(garbage);
    EXPECT_FALSE(garbage.error().message.empty());
    auto empty = Document::load(std::string());
    EXPECT_FALSE(empty);
    EXPECT_FALSE(Document::load_borrowed(std::string_view()));
}

}  // namespace
}  // namespace folioscope
