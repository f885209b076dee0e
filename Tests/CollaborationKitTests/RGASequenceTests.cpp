// The replicated growable array: placement cases, tombstones, held inserts and deletes, and convergence of
// three sites over every causal delivery order and over a long random run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CollaborationKit/RGASequence.h"

namespace {

using namespace CollaborationKit;

const Uuid site = *Uuid::parse("00000000-0000-4000-8000-000000000001");
CRDTIdentifier a(std::uint64_t clock) { return {site, clock}; }

std::vector<std::uint64_t> clocks(const RGASequence<int>& sequence) {
    std::vector<std::uint64_t> out;
    for (const auto& element : sequence.liveElements()) out.push_back(element.id.clock);
    return out;
}

struct Insert {
    std::uint64_t id;
    std::optional<std::uint64_t> after;
};

TEST(RGASequence, PlacementCases) {
    const struct {
        const char* name;
        std::vector<Insert> inserts;
        std::vector<std::uint64_t> expected;
    } rows[] = {
        {"first insert", {{1, {}}}, {1}},
        {"front inserts: the later comes first", {{1, {}}, {2, {}}}, {2, 1}},
        {"siblings, greater first", {{1, {}}, {2, 1}, {3, 1}}, {1, 3, 2}},
        {"siblings in the other order", {{1, {}}, {3, 1}, {2, 1}}, {1, 3, 2}},
        {"smaller sibling after greater ones", {{1, {}}, {5, 1}, {3, 1}}, {1, 5, 3}},
        {"greater sibling's descendants are passed", {{1, {}}, {5, 1}, {6, 5}, {3, 1}}, {1, 5, 6, 3}},
        {"front scan passes greater descendants", {{5, {}}, {6, 5}, {3, {}}}, {5, 6, 3}},
        {"a second insert of one identifier is ignored", {{1, {}}, {2, 1}, {2, {}}}, {1, 2}},
    };
    for (const auto& row : rows) {
        RGASequence<int> sequence;
        for (const auto& insert : row.inserts)
            sequence.insert(a(insert.id), insert.after ? std::optional(a(*insert.after)) : std::nullopt,
                            static_cast<int>(insert.id));
        EXPECT_EQ(clocks(sequence), row.expected) << row.name;
    }
}

TEST(RGASequence, InsertWithAnUnknownParentIsHeldUntilTheParentArrives) {
    RGASequence<int> sequence;
    sequence.insert(a(5), std::nullopt, 5);
    sequence.insert(a(4), a(3), 4);  // its parent a3 has not arrived
    sequence.insert(a(7), a(4), 7);  // and this one waits on a4
    EXPECT_EQ(clocks(sequence), (std::vector<std::uint64_t>{5}));
    EXPECT_EQ(sequence.heldCount(), 2u);
    EXPECT_FALSE(sequence.contains(a(4)));
    sequence.insert(a(3), a(5), 3);
    EXPECT_EQ(clocks(sequence), (std::vector<std::uint64_t>{5, 3, 4, 7}));
    EXPECT_EQ(sequence.heldCount(), 0u);
}

TEST(RGASequence, DeletesLeaveTombstonesThatStillServeAsParents) {
    RGASequence<int> sequence;
    sequence.insert(a(1), std::nullopt, 1);
    sequence.insert(a(2), a(1), 2);
    sequence.remove(a(2));
    EXPECT_EQ(clocks(sequence), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(sequence.count(), 1u);
    EXPECT_EQ(sequence.totalCount(), 2u);
    EXPECT_TRUE(sequence.contains(a(2)));
    EXPECT_FALSE(sequence.element(1).has_value());
    EXPECT_FALSE(sequence.element(-1).has_value());
    sequence.remove(a(2));
    sequence.insert(a(2), std::nullopt, 99);  // a tombstone is never revived
    sequence.insert(a(3), a(2), 3);
    EXPECT_EQ(clocks(sequence), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(sequence.element(1)->value, 3);

    sequence.remove(a(9));  // held: the element it names arrives later and is deleted at once
    sequence.insert(a(9), a(3), 9);
    EXPECT_EQ(clocks(sequence), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(sequence.heldCount(), 0u);
}

TEST(RGASequence, PositionalLookupCrossesChunks) {
    RGASequence<int> sequence;
    std::optional<CRDTIdentifier> last;
    for (int i = 1; i <= 3000; ++i) {
        sequence.insert(a(static_cast<std::uint64_t>(i)), last, i);
        last = a(static_cast<std::uint64_t>(i));
    }
    for (int i = 2; i <= 3000; i += 2) sequence.remove(a(static_cast<std::uint64_t>(i)));
    ASSERT_EQ(sequence.count(), 1500u);
    EXPECT_EQ(sequence.element(0)->value, 1);
    EXPECT_EQ(sequence.element(1499)->value, 2999);
    EXPECT_EQ(sequence.element(750)->value, 1501);
    EXPECT_FALSE(sequence.element(1500).has_value());
}

// One site's operation as it travels: an insert (with its parent) or a delete.
struct Op {
    CRDTIdentifier id;
    std::optional<CRDTIdentifier> after;
    bool isDelete = false;
};

void apply(RGASequence<int>& sequence, const Op& op) {
    if (op.isDelete) sequence.remove(op.id);
    else sequence.insert(op.id, op.after, static_cast<int>(op.id.clock));
}

std::vector<CRDTIdentifier> ids(const RGASequence<int>& sequence) {
    std::vector<CRDTIdentifier> out;
    for (const auto& element : sequence.liveElements()) out.push_back(element.id);
    return out;
}

// Three sites start from a shared [x] and each makes two concurrent edits without hearing the others. Every
// interleaving that keeps each site's own order (the causal orders here) gives the same sequence.
TEST(RGASequence, ThreeSitesConvergeOverEveryCausalDeliveryOrder) {
    const Uuid s1 = *Uuid::parse("10000000-0000-4000-8000-000000000000");
    const Uuid s2 = *Uuid::parse("20000000-0000-4000-8000-000000000000");
    const Uuid s3 = *Uuid::parse("30000000-0000-4000-8000-000000000000");
    const CRDTIdentifier x{s1, 1};
    const std::vector<std::vector<Op>> sites = {
        {{CRDTIdentifier{s1, 2}, x}, {CRDTIdentifier{s1, 3}, CRDTIdentifier{s1, 2}}},
        {{CRDTIdentifier{s2, 2}, x}, {x, std::nullopt, true}},
        {{CRDTIdentifier{s3, 2}, std::nullopt}, {CRDTIdentifier{s3, 3}, x}},
    };
    // Orders are the permutations of the multiset {0,0,1,1,2,2}: site k's i-th op goes at its i-th slot.
    std::vector<int> order = {0, 0, 1, 1, 2, 2};
    std::optional<std::vector<CRDTIdentifier>> expected;
    int orders = 0;
    do {
        RGASequence<int> sequence;
        sequence.insert(x, std::nullopt, 1);
        int next[3] = {0, 0, 0};
        for (int k : order) apply(sequence, sites[k][next[k]++]);
        if (!expected) expected = ids(sequence);
        EXPECT_EQ(ids(sequence), *expected);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 90);
    EXPECT_EQ(expected->size(), 5u);  // six inserts, x deleted
}

// 10,000 operations made by three sites that hear each other late, delivered to each replica in a random
// order with random delays (causality is not respected: held operations wait for what they need).
TEST(RGASequence, TenThousandRandomConcurrentOperationsConverge) {
    std::mt19937_64 random(34);
    const Uuid siteIDs[3] = {*Uuid::parse("10000000-0000-4000-8000-000000000000"),
                             *Uuid::parse("20000000-0000-4000-8000-000000000000"),
                             *Uuid::parse("30000000-0000-4000-8000-000000000000")};
    struct Site {
        std::unique_ptr<RGASequence<int>> local = std::make_unique<RGASequence<int>>();
        std::uint64_t clock = 0;
        std::size_t heard = 0;  // how much of the shared log it has applied
    };
    Site sites[3];
    std::vector<std::pair<int, Op>> log;  // (origin, op) in the order they were made
    for (int step = 0; step < 10000; ++step) {
        const int k = static_cast<int>(random() % 3);
        Site& site = sites[k];
        // Sometimes catch up on part of what the others did.
        const std::size_t target = site.heard + random() % (log.size() - site.heard + 1);
        for (; site.heard < target; ++site.heard) {
            const auto& [origin, op] = log[site.heard];
            if (origin == k) continue;
            site.clock = std::max(site.clock, op.id.clock);
            apply(*site.local, op);
        }
        const auto count = static_cast<std::int64_t>(site.local->count());
        Op op;
        if (count > 0 && random() % 3 == 0) {
            op = Op{*site.local->identifier(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count))),
                    std::nullopt, true};
        } else {
            const std::int64_t position = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count + 1));
            op = Op{CRDTIdentifier{siteIDs[k], ++site.clock},
                    position == 0 ? std::nullopt : site.local->identifier(position - 1)};
        }
        apply(*site.local, op);
        log.emplace_back(k, op);
    }
    std::optional<std::vector<CRDTIdentifier>> expected;
    for (int replica = 0; replica < 3; ++replica) {
        // Random delays: each operation arrives at a random time after it was made.
        std::vector<std::pair<double, std::size_t>> arrivals;
        std::exponential_distribution<double> delay(0.01);
        for (std::size_t i = 0; i < log.size(); ++i) arrivals.emplace_back(static_cast<double>(i) + delay(random), i);
        std::sort(arrivals.begin(), arrivals.end());
        RGASequence<int> sequence;
        for (const auto& [time, index] : arrivals) apply(sequence, log[index].second);
        EXPECT_EQ(sequence.heldCount(), 0u);
        if (!expected) expected = ids(sequence);
        EXPECT_EQ(ids(sequence), *expected) << "replica " << replica;
    }
    for (auto& site : sites) {
        for (; site.heard < log.size(); ++site.heard) apply(*site.local, log[site.heard].second);
        EXPECT_EQ(ids(*site.local), *expected);
    }
}

}  // namespace
