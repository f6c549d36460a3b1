// The resources page's order rules: the type order, a drag within a type, and the browse view.

#include "features/resources/data/resource_order.h"

#include <gtest/gtest.h>

namespace glimmerpad::resources {
namespace {

// Fixes the fourth field at 1 and leaves the last one empty, so the cases below differ only in id,
// name, type and the active flag.
ResourceDto res(std::int64_t id, const char* name, const char* type, bool active = true) {
    return {id, QString::fromUtf8(name), QString::fromLatin1(type), 1, active, std::nullopt};
}

std::vector<std::int64_t> idsOfGroup(const ResourceGroup& g) {
    std::vector<std::int64_t> out;
    for (const auto& r : g.resources)
        out.push_back(r.id);
    return out;
}

TEST(ResourceOrder, ADragWithinATypeRenumbersEveryActiveResource) {
    const std::vector<ResourceDto> all{res(1, "Room A", "room"),   res(2, "Chair 1", "chair"), res(3, "Room B", "room"),
                                       res(4, "Chair 2", "chair"), res(5, "Chair 3", "chair"), res(6, "Old", "chair", false)};
    const std::vector<ResourceDto> active(all.begin(), all.begin() + 5);
    // The drag's indexes count within this list and not within the whole store: index 0 is id 2, 1
    // is id 4 and 2 is id 5.
    const std::vector<ResourceDto> chairs{all[1], all[3], all[4]};
    struct Case {
        const char* name;
        // The target is a gap counted before the dragged chair is taken out. Moving 0 to 2
        // therefore lands between ids 4 and 5, and 3, one past the last index, means the end.
        int from, to;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"the second chair to the top", 1, 0, {1, 4, 3, 2, 5}},
        {"the first chair below the last", 0, 3, {1, 4, 3, 5, 2}},
        {"the first chair below the second", 0, 2, {1, 4, 3, 2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto order = reorderWithinGroup(all, chairs, c.from, c.to);
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < order.size(); ++i) {
            ids.push_back(order[i].id);
            // Sort orders run from 0 over all active resources, not per type. In the first case
            // chair 4 becomes the top chair but gets 1, because Room A holds 0.
            EXPECT_EQ(order[i].sortOrder, static_cast<std::int64_t>(i));
        }
        EXPECT_EQ(ids, c.ids) << "the rooms keep their places, the deactivated chair is not sent";
    }
}

TEST(ResourceOrder, TheBrowseViewGroupsByTypeAndSearchesAcrossTypes) {
    const std::vector<ResourceDto> all{res(1, "Laser", "equipment"), res(2, "Sauna", "spa"),  res(3, "Chair 1", "chair"),
                                       res(4, "VIP Room", "room"),   res(5, "Old chair", "chair", false)};
    // The input starts with equipment and spa, so the expected order cannot come from the order of
    // the list.
    EXPECT_EQ(reorderTypeOrder(all), (QStringList{"room", "chair", "equipment", "spa"}));
    const auto groups = browseGroups(all, false, QString());
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].type, QStringLiteral("room"));
    EXPECT_EQ(idsOfGroup(groups[1]), std::vector<std::int64_t>{3}) << "the deactivated chair is hidden";
    EXPECT_EQ(groups[3].type, QStringLiteral("spa")) << "an unknown type after the three";
    // With the flag set, the inactive id 5 joins the chair group after id 3.
    EXPECT_EQ(idsOfGroup(browseGroups(all, true, QString())[1]), (std::vector<std::int64_t>{3, 5}));

    // Padding and capitals in the query must not matter: it still finds "Chair 1" and "Old chair",
    // the second only because inactive resources are asked for.
    const auto found = browseGroups(all, true, QStringLiteral("  CHAIR "));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].type.isEmpty()) << "one card without a header";
    EXPECT_EQ(idsOfGroup(found[0]), (std::vector<std::int64_t>{3, 5}));
    EXPECT_TRUE(browseGroups(all, false, QStringLiteral("nothing")).empty());
    EXPECT_EQ(browseGroups(all, false, QStringLiteral("   ")).size(), 4u) << "spaces are no query";
    // A type whose only resource is hidden yields no group at all, rather than an empty one.
    EXPECT_TRUE(browseGroups({res(5, "Old chair", "chair", false)}, false, QString()).empty());
}

} // namespace
} // namespace glimmerpad::resources
