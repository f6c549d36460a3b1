#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad {

// Every protected capability of the system. The server's permission guard, action tokens, stored
// roles and the screens all speak these values; on the wire each is its own identifier, letter for
// letter. New values go at the end: the order is that of `allPermissions`.
enum class Permission {
    voidTicket,
    refundOrder,
    adjustTip,
    exchangeOrder,
    editOrderItems,
    overrideDiscount,
    overridePrice,
    manageCashMovement,
    closeSession,
    viewCloseoutReport,
    accessReports,
    viewOwnReports,
    accessCCtransaction,
    settleCardBatch,
    accessSettings,
    manageStaff,
    manageRolesPermissions,
    switchDeviceRole,
    manageGiftCards,
    manageBookingRequests,
    accessAppointments,
    viewStaffStatus,
    managePackages,
    adjustPackage,
    manageAppointmentModule,
    manageLoyalty,
    exportCustomers,
    taxExempt,
};

inline constexpr std::size_t kPermissionCount = static_cast<std::size_t>(Permission::taxExempt) + 1;

// Every value in declaration order: what an owner role holds.
const std::array<Permission, kPermissionCount>& allPermissions();

const char* permissionWire(Permission permission);
// Exact, case-sensitive; none for a name this build does not know.
std::optional<Permission> permissionFromWire(std::string_view name);

// A set of permissions that keeps the order in which they were first added (the order of a stored
// role's list), without duplicates.
class PermissionSet {
public:
    PermissionSet() = default;
    PermissionSet(std::initializer_list<Permission> values);

    bool contains(Permission p) const { return (bits_ >> static_cast<unsigned>(p)) & 1u; }
    bool insert(Permission p);
    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }
    // Same members, whatever their order.
    bool operator==(const PermissionSet& other) const { return bits_ == other.bits_; }

    static PermissionSet all();

private:
    std::uint64_t bits_ = 0;
    std::vector<Permission> order_;
};

// A JSON text holding an array of wire names: "" gives an empty set, a value that is not an array
// an empty set, unknown names and entries that are not text are dropped. Text that is not JSON at
// all throws the JSON decoder's error.
PermissionSet permissionsFromJson(const std::string& text);
// The wire names as a JSON array text, in the set's order.
std::string permissionsToJson(const PermissionSet& set);

} // namespace glimmerpad
