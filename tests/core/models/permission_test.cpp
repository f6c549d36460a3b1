/*
 * Pins the permission names used on the wire and how a JSON list of them becomes a set and is
 * written back. Names must match exactly, and unknown ones are dropped rather than refused.
 */
#include "core/models/permission.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace glimmerpad;

TEST(Permission, WireNamesAreExactAndRoundTrip) {
    // The count and the two ends fix the list's extent, so adding a permission means updating this
    // test.
    ASSERT_EQ(allPermissions().size(), 28u);
    EXPECT_EQ(std::string(permissionWire(allPermissions().front())), "voidTicket");
    EXPECT_EQ(std::string(permissionWire(allPermissions().back())), "taxExempt");
    for (Permission p : allPermissions())
        EXPECT_EQ(permissionFromWire(permissionWire(p)), p) << permissionWire(p);
    EXPECT_EQ(permissionFromWire("accessCCtransaction"), Permission::accessCCtransaction);
    EXPECT_FALSE(permissionFromWire("VoidTicket").has_value()) << "matching is case-sensitive";
    EXPECT_FALSE(permissionFromWire("").has_value());
    EXPECT_FALSE(permissionFromWire("viewReports").has_value());
}

TEST(Permission, FromJsonKeepsKnownNamesInFirstOrderAndDropsTheRest) {
    EXPECT_TRUE(permissionsFromJson("").empty());
    EXPECT_TRUE(permissionsFromJson("{}").empty());
    EXPECT_TRUE(permissionsFromJson("\"voidTicket\"").empty());
    // The number and the unknown name are skipped and the second "manageStaff" adds nothing,
    // leaving two names in the order first seen.
    const PermissionSet set = permissionsFromJson(R"([3, "manageStaff", "someFutureRight", "voidTicket", "manageStaff"])");
    EXPECT_EQ(permissionsToJson(set), R"(["manageStaff","voidTicket"])");
    EXPECT_TRUE(set.contains(Permission::voidTicket));
    EXPECT_FALSE(set.contains(Permission::refundOrder));
    // Valid JSON of another kind gives an empty set, but broken JSON throws the parser's own
    // error, which callers must expect.
    EXPECT_THROW(permissionsFromJson("[\"voidTicket\""), nlohmann::json::parse_error);
}

TEST(Permission, SetsCompareByMembers) {
    EXPECT_EQ((PermissionSet{Permission::adjustTip, Permission::taxExempt}),
              (PermissionSet{Permission::taxExempt, Permission::adjustTip}));
    EXPECT_NE(PermissionSet{Permission::adjustTip}, PermissionSet{});
    EXPECT_EQ(PermissionSet::all().size(), allPermissions().size());
    EXPECT_TRUE(PermissionSet::all().contains(Permission::taxExempt));
}
