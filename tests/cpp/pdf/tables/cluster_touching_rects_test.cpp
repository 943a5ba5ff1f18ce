#include "tables/cluster_touching_rects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pdf_support/rect_test_builders.hpp"

namespace folioscope {
namespace {

// The grouping done the plain way: every pair of boxes in index order,
// union by rank, with the 2000-member stop. The indexed grouping must give
// exactly these groups in exactly this order.
std::vector<RectGroup> cluster_all_pairs(const std::vector<RectBox>& boxes, std::size_t min_size) {
    const std::size_t n = boxes.size();
    RectGroups g{std::vector<std::size_t>(n), std::vector<std::size_t>(n, 0), std::vector<std::size_t>(n, 1)};
    for (std::size_t i = 0; i < n; ++i) g.parent[i] = i;
    for (std::size_t i = 0; i < n; ++i) {
        if (g.size[union_find_root(g.parent, i)] >= 2000) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!rects_touch(boxes[i], boxes[j])) continue;
            auto ri = union_find_root(g.parent, i);
            auto rj = union_find_root(g.parent, j);
            if (ri != rj) {
                if (g.rank[ri] < g.rank[rj]) {
                    g.parent[ri] = rj;
                    g.size[rj] += g.size[ri];
                } else {
                    g.parent[rj] = ri;
                    g.size[ri] += g.size[rj];
                    if (g.rank[ri] == g.rank[rj]) ++g.rank[ri];
                }
            }
            if (g.size[union_find_root(g.parent, i)] >= 2000) break;
        }
    }
    std::vector<RectGroup> members(n);
    for (std::size_t i = 0; i < n; ++i) members[union_find_root(g.parent, i)].push_back(i);
    std::vector<RectGroup> result;
    for (auto& m : members) {
        if (!m.empty() && m.size() >= min_size) result.push_back(m);
    }
    return result;
}

TEST(ClusterTouchingRects, GapOfSixTouchesAndLargerDoesNot) {
    struct Case {
        float gap;
        bool touch;
    };
    for (auto [gap, touch] : {Case{0.0f, true}, Case{6.0f, true}, Case{6.5f, false}}) {
        RectBox a{0, 0, 10, 10};
        RectBox b{10 + gap, 5, 10, 10};
        EXPECT_EQ(rects_touch(a, b), touch) << gap;
        EXPECT_EQ(cluster_touching_rects(std::vector{a, b}, 2).size(), touch ? 1u : 0u) << gap;
    }
    // Along y too: overlapping x, a vertical gap of 6.5 keeps them apart.
    EXPECT_FALSE(rects_touch({0, 0, 10, 10}, {0, 16.5f, 10, 10}));
}

TEST(ClusterTouchingRects, MinimumSizeAndChains) {
    std::vector<RectBox> five;
    for (int i = 0; i < 5; ++i) five.push_back({static_cast<float>(i) * 10, 0, 10, 10});
    EXPECT_TRUE(cluster_touching_rects(five, 6).empty());
    // A chain: each box touches only its neighbours, yet all form one group.
    std::vector<RectBox> chain;
    for (int i = 0; i < 8; ++i) chain.push_back({static_cast<float>(i) * 14, 0, 10, 10});
    EXPECT_FALSE(rects_touch(chain[0], chain[2]));
    auto groups = cluster_touching_rects(chain, 6);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 8u);
}

TEST(ClusterTouchingRects, GroupsOrderedByRoot) {
    // 0 joins 4 (root 0) and 2 joins 3 (root 2); then 3 touches 4 and the two
    // equal-rank trees meet with 3's root on top: the group of box 0 has root
    // 2 and so comes after the lone box 1.
    std::vector<RectBox> boxes{{0, 0, 10, 10}, {500, 0, 10, 10}, {36, 0, 10, 10}, {24, 0, 10, 10}, {12, 0, 10, 10}};
    auto groups = cluster_touching_rects(boxes, 1);
    ASSERT_EQ(groups, (std::vector<RectGroup>{{1}, {0, 2, 3, 4}}));
    EXPECT_EQ(groups, cluster_all_pairs(boxes, 1));
}

TEST(ClusterTouchingRects, MatchesThePairwiseGroupingOnRandomPages) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::uniform_real_distribution<float> pos(0.0f, round % 2 ? 300.0f : 1500.0f);
        std::uniform_real_distribution<float> size(0.0f, round % 3 ? 30.0f : 400.0f);
        std::vector<RectBox> boxes;
        int n = 50 + round * 20;
        for (int i = 0; i < n; ++i) boxes.push_back({pos(rng), pos(rng), size(rng), size(rng)});
        ASSERT_EQ(cluster_touching_rects(boxes, 1), cluster_all_pairs(boxes, 1)) << round;
        ASSERT_EQ(cluster_touching_rects(boxes, 6), cluster_all_pairs(boxes, 6)) << round;
    }
}

TEST(ClusterTouchingRects, MatchesThePairwiseGroupingWithCrowdsAndBoxesWithoutAPlace) {
    // A sparse page with a crowd of boxes on one spot, NaN boxes and boxes
    // reaching to infinity: crowded boxes are checked by a scan over the
    // later boxes, sparse ones through the grid, and both must agree with
    // the pairwise grouping.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0.0f, 3000.0f);
    std::uniform_real_distribution<float> near(0.0f, 20.0f);
    std::vector<RectBox> boxes;
    for (int i = 0; i < 1200; ++i) {
        if (i % 97 == 0) boxes.push_back({std::nanf(""), pos(rng), 5, 5});
        else if (i % 131 == 0) boxes.push_back({pos(rng), pos(rng), INFINITY, 4});
        else if (i % 3 == 0) boxes.push_back({100 + near(rng), 100 + near(rng), 4, 4});
        else boxes.push_back({pos(rng), pos(rng), 8, 8});
    }
    EXPECT_EQ(cluster_touching_rects(boxes, 1), cluster_all_pairs(boxes, 1));
    EXPECT_EQ(cluster_touching_rects(boxes, 6), cluster_all_pairs(boxes, 6));
}

TEST(ClusterTouchingRects, MatchesThePairwiseGroupingWhenOneGroupTakesEveryBox) {
    // Pages whose boxes all end up in one group, early (a box touching all
    // others comes first) or late (a chain read from both ends, its two
    // halves joined by the last pair), with loose boxes on one page: the
    // grouping may stop once one group holds every box, and must still
    // agree with the pairwise grouping, root order included.
    std::vector<RectBox> hub{{0, 0, 200, 200}};
    for (int i = 0; i < 40; ++i) hub.push_back({static_cast<float>(i % 8) * 25, static_cast<float>(i / 8) * 25, 10, 10});
    std::vector<RectBox> chain;
    for (int i = 0; i < 30; ++i) {
        const int step = i % 2 ? 29 - i / 2 : i / 2;
        chain.push_back({static_cast<float>(step) * 14, 0, 10, 10});
    }
    std::vector<RectBox> loose = hub;
    loose.push_back({900, 900, 10, 10});
    loose.push_back({950, 900, 10, 10});
    for (const auto& boxes : {hub, chain, loose}) {
        EXPECT_EQ(cluster_touching_rects(boxes, 1), cluster_all_pairs(boxes, 1));
    }
    EXPECT_EQ(cluster_touching_rects(chain, 1).size(), 1u);
}

TEST(ClusterTouchingRects, LargeGroupsStopAtTheSoftLimit) {
    // 2500 boxes on one spot: the first box gathers 1999 others and stops;
    // the rest form a second group, exactly as the pairwise scan does.
    std::vector<RectBox> boxes(2500, RectBox{10, 10, 5, 5});
    auto groups = cluster_touching_rects(boxes, 1);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2000u);
    EXPECT_EQ(groups[1].size(), 500u);
    EXPECT_EQ(groups, cluster_all_pairs(boxes, 1));
}

TEST(ClusterTouchingRects, BoxesWithoutAPlace) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    std::vector<RectBox> boxes{{0, 0, 10, 10}, {nan, 0, 10, 10}, {12, 0, 10, 10}, {5, 0, inf, 10}, {1e30f, 0, 10, 10}};
    // NaN touches nothing; a box reaching to infinity touches every box to
    // its right, however far out.
    EXPECT_FALSE(rects_touch(boxes[0], boxes[1]));
    auto groups = cluster_touching_rects(boxes, 2);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (RectGroup{0, 2, 3, 4}));
    EXPECT_TRUE(cluster_touching_rects({}, 1).empty());
}

TEST(ClusterTouchingRects, PageClustersAnswerEachListOnceAndKeepListsApart) {
    const float nan = std::nanf("");
    const std::vector<RectBox> boxes{{0, 0, 10, 10}, {12, 0, 10, 10}, {nan, 0, 10, 10}, {100, 0, 5, 5}, {103, 0, 5, 5}};
    std::vector<RectBox> moved = boxes;
    moved[4].x = 200;  // no longer touches its neighbour
    PageRectClusters clusters;
    const std::vector<RectGroup>& first = clusters.groups(boxes, 2);
    EXPECT_EQ(first, cluster_touching_rects(boxes, 2));
    // The same boxes (a NaN included) held elsewhere give the same groups,
    // where they were; another minimum or other boxes get their own.
    const std::vector<RectBox> copy = boxes;
    EXPECT_EQ(&clusters.groups(copy, 2), &first);
    EXPECT_EQ(clusters.groups(boxes, 1), cluster_touching_rects(boxes, 1));
    EXPECT_EQ(clusters.groups(moved, 2), cluster_touching_rects(moved, 2));
    EXPECT_EQ(first, cluster_touching_rects(boxes, 2));
    EXPECT_TRUE(clusters.groups({}, 1).empty());
}

}  // namespace
}  // namespace folioscope
