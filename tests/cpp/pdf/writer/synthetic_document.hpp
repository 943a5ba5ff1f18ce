/*
 * Lays out made-up pages as text items, rectangles and line segments at fixed coordinates, with y
 * falling down the page. document() picks a kind for each page, and Builder::page() sets that
 * kind's body between two lines of prose above and two below. The body methods add their records
 * to the Builder's single Document in call order, and their text goes through item(). One counter
 * numbers all text across pages, so uniqueness holds within one Builder, not between two. The same
 * page count and seed give the same document.
 */
#pragma once
// Synthetic documents of page records for the driver's tests and bench:
// pages of prose, ruled tables (stroked or drawn with thin rectangles), boxed
// cell grids, borderless number columns, two-column text, small-print
// figures, rectangle clusters with text and pages split by rectangle areas.
// Every word is unique, so a word's count in the Markdown shows whether its
// text was written twice.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"
#include "content/page_records.hpp"

namespace folioscope::synthetic {

struct Document {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
};

// Values run from 0 without gaps because document() casts a plain number to a kind. A new kind
// also needs a case in Builder::page().
enum class PageKind : std::uint8_t {
    Prose, RuledTable, ThinRectTable, BoxGrid, NumberColumns, TwoColumns, SmallPrint, ClusterGrid, AreaSplit,
};
// Must equal the number of enumerators: a smaller value would leave out the last kinds, a larger
// one would give values that page() has no case for.
inline constexpr int kPageKinds = 9;

class Builder {
public:
    explicit Builder(std::uint32_t seed) : rng_(seed) {}

    Document& document() { return doc_; }

    // Words of one form that never contain one another.
    std::string word() {
        char buffer[16];
        // The leading letter and six padded digits give every word the same length, which holds
        // while the counter stays below 1000000.
        std::snprintf(buffer, sizeof buffer, "w%06d", next_++);
        return buffer;
    }
    std::string figure() {
        char buffer[16];
        // The counter is shared with word(), so no number is used twice. With next_ at 12 the text
        // is "4.000012", since 12 % 9 + 1 is 4.
        std::snprintf(buffer, sizeof buffer, "%d.%06d", next_ % 9 + 1, next_);
        ++next_;
        return buffer;
    }

    void item(std::string text, float x, float y, float width, std::uint32_t page, float size = 10.0f) {
        TextItem it = testing_pages::text_at(std::move(text), x, y, width, size, page);
        it.font = "F1";
        doc_.items.push_back(std::move(it));
    }

    // Lines of words between left and right from y down, 14 apart.
    float prose(std::uint32_t page, float left, float right, float y, int lines) {
        for (int l = 0; l < lines; ++l, y -= 14.0f) {
            float x = left;
            while (x + 40.0f < right) {
                item(word(), x, y, 36.0f, page);
                // Gaps of 4, 5 or 6 make word starts drift from line to line, so prose does not
                // line up in columns.
                x += 36.0f + 4.0f + static_cast<float>(rng_() % 3);
            }
        }
        return y;
    }

    void ruled_table(std::uint32_t page, bool thin_rects) {
        const std::vector<float> columns = {100, 220, 340, 460};
        const std::vector<float> rows = {500, 470, 430, 415, 380, 330};
        // Six row lines and four column lines bound five rows of three cells, of uneven height.
        // Text sits at mid-height: 485 in the first row, between 500 and 470.
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
                item(r == 0 ? word() : figure(), columns[c] + 10.0f, (rows[r] + rows[r + 1]) * 0.5f, 50.0f, page);
            }
        }
        for (float y : rows) {
            if (thin_rects) {
                // The rectangle is 1 thick and centred on the rule, so y = 500 covers 499.5 to
                // 500.5 and both variants describe the same grid.
                doc_.rects.push_back({columns.front(), y - 0.5f, columns.back() - columns.front(), 1.0f, page});
            } else {
                doc_.segments.push_back({columns.front(), y, columns.back(), y, page});
            }
        }
        for (float x : columns) {
            if (thin_rects) {
                doc_.rects.push_back({x - 0.5f, rows.back(), 1.0f, rows.front() - rows.back(), page});
            } else {
                doc_.segments.push_back({x, rows.front(), x, rows.back(), page});
            }
        }
    }

    void box_grid(std::uint32_t page) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                const float x = 100.0f + 60.0f * static_cast<float>(c);
                // A rectangle starts at its lower edge, hence r + 1: the first row spans 480 to
                // 500. Neighbouring boxes share their edges.
                const float y = 500.0f - 20.0f * static_cast<float>(r + 1);
                doc_.rects.push_back({x, y, 60.0f, 20.0f, page});
                item(word(), x + 4.0f, y + 4.0f, 40.0f, page);
            }
        }
    }

    void number_columns(std::uint32_t page) {
        const float xs[] = {50, 170, 290, 410, 530};
        for (int r = 0; r < 6; ++r) {
            for (float x : xs) item(figure(), x, 500.0f - 14.0f * static_cast<float>(r), 40.0f, page);
        }
    }

    void two_columns(std::uint32_t page) {
        // Both columns use the same baselines, but all items of the left one come before those of
        // the right.
        prose(page, 50.0f, 280.0f, 700.0f, 25);
        prose(page, 320.0f, 550.0f, 700.0f, 25);
    }

    void small_print(std::uint32_t page) {
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 3; ++c) {
                item(figure(), 100.0f + 100.0f * static_cast<float>(c), 400.0f - 12.0f * static_cast<float>(r), 30.0f,
                     page, 8.0f);
            }
        }
    }

    void cluster_grid(std::uint32_t page) {
        // Each box is one tall cell from 440 to 510 that holds three figures, at 500, 480 and 460.
        for (int c = 0; c < 6; ++c) doc_.rects.push_back({100.0f + 50.0f * static_cast<float>(c), 440.0f, 50.0f, 70.0f, page});
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 6; ++c) {
                item(figure(), 103.0f + 50.0f * static_cast<float>(c), 500.0f - 20.0f * static_cast<float>(r), 40.0f,
                     page);
            }
        }
    }

    void area_split(std::uint32_t page) {
        // Four separate blocks of 6 by 5 touching squares, each 60 wide and 50 high, with no text
        // inside.
        for (float x : {50.0f, 150.0f, 350.0f, 450.0f}) {
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 6; ++c) {
                    doc_.rects.push_back({x + 10.0f * static_cast<float>(c), 300.0f + 10.0f * static_cast<float>(r),
                                          10.0f, 10.0f, page});
                }
            }
        }
        prose(page, 50.0f, 270.0f, 700.0f, 8);
        prose(page, 290.0f, 550.0f, 700.0f, 8);
    }

    void page(std::uint32_t number, PageKind kind) {
        const float below = prose(number, 72.0f, 520.0f, 760.0f, 2);
        (void)below;
        // Bodies stay between 700 and 300, clear of the opening lines at 760 and 746 and the
        // closing ones at 200 and 186.
        switch (kind) {
            case PageKind::Prose: prose(number, 72.0f, 520.0f, 600.0f, 20); break;
            case PageKind::RuledTable: ruled_table(number, false); break;
            case PageKind::ThinRectTable: ruled_table(number, true); break;
            case PageKind::BoxGrid: box_grid(number); break;
            case PageKind::NumberColumns: number_columns(number); break;
            case PageKind::TwoColumns: two_columns(number); break;
            case PageKind::SmallPrint: small_print(number); break;
            case PageKind::ClusterGrid: cluster_grid(number); break;
            case PageKind::AreaSplit: area_split(number); break;
        }
        prose(number, 72.0f, 520.0f, 200.0f, 2);
    }

private:
    std::mt19937 rng_;
    Document doc_;
    int next_ = 0;
};

// `pages` pages whose kinds run through all kinds, shuffled by `seed`.
inline Document document(std::uint32_t pages, std::uint32_t seed) {
    Builder builder(seed);
    // A generator apart from the Builder's, so the choice of kinds does not depend on how many
    // words the prose draws.
    std::mt19937 rng(seed);
    for (std::uint32_t p = 1; p <= pages; ++p) {
        // Page p takes its turn's kind or the next one: page 9 gets 8 (AreaSplit) or wraps to 0
        // (Prose). Neighbours can therefore share a kind.
        const int kind = static_cast<int>((p - 1 + rng() % 2) % kPageKinds);
        builder.page(p, static_cast<PageKind>(kind));
    }
    return std::move(builder.document());
}

}  // namespace folioscope::synthetic
