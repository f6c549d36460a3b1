/*
 * Maps permissions to their wire names and back, and stores sets of them as JSON arrays. The
 * enumerator's number ties it together: it is the index into the name table and the bit in a
 * PermissionSet. The reverse lookup is built from that same table, so both directions agree.
 */
#include "core/models/permission.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace glimmerpad {

namespace {

// Must follow the enum's order, as it is indexed by the enumerator's value: adjustTip is 2, and so
// is its place here. An entry left out would still compile and leave a null pointer at the end.
constexpr std::array<const char*, kPermissionCount> kWire = {
    "voidTicket",          "refundOrder",           "adjustTip",        "exchangeOrder",
    "editOrderItems",      "overrideDiscount",      "overridePrice",    "manageCashMovement",
    "closeSession",        "viewCloseoutReport",    "accessReports",    "viewOwnReports",
    "accessCCtransaction", "settleCardBatch",       "accessSettings",   "manageStaff",
    "manageRolesPermissions", "switchDeviceRole",   "manageGiftCards",  "manageBookingRequests",
    "accessAppointments",  "viewStaffStatus",       "managePackages",   "adjustPackage",
    "manageAppointmentModule", "manageLoyalty",     "exportCustomers",  "taxExempt",
};

} // namespace

const std::array<Permission, kPermissionCount>& allPermissions() {
    // The cast from a counter works because the enumerators have no explicit values and so run
    // from 0 without gaps.
    static const auto all = [] {
        std::array<Permission, kPermissionCount> a{};
        for (std::size_t i = 0; i < kPermissionCount; ++i)
            a[i] = static_cast<Permission>(i);
        return a;
    }();
    return all;
}

const char* permissionWire(Permission permission) {
    const auto i = static_cast<std::size_t>(permission);
    return i < kPermissionCount ? kWire[i] : "";
}

std::optional<Permission> permissionFromWire(std::string_view name) {
    // Built once on first use. The keys are views of the literals in kWire, which live as long as
    // the program.
    static const auto byWire = [] {
        std::unordered_map<std::string_view, Permission> m;
        for (Permission p : allPermissions())
            m.emplace(permissionWire(p), p);
        return m;
    }();
    const auto it = byWire.find(name);
    if (it == byWire.end())
        return std::nullopt;
    return it->second;
}

PermissionSet::PermissionSet(std::initializer_list<Permission> values) {
    for (Permission p : values)
        insert(p);
}

// bits_ answers membership and order_ keeps the sequence, so both must change together. Adding
// adjustTip sets bit 2, which is the value 4. The mask has room for 64 permissions.
bool PermissionSet::insert(Permission p) {
    if (contains(p))
        return false;
    bits_ |= std::uint64_t{1} << static_cast<unsigned>(p);
    order_.push_back(p);
    return true;
}

PermissionSet PermissionSet::all() {
    PermissionSet s;
    for (Permission p : allPermissions())
        s.insert(p);
    return s;
}

PermissionSet permissionsFromJson(const std::string& text) {
    PermissionSet set;
    if (text.empty())
        return set;
    const auto value = nlohmann::json::parse(text);   // not JSON at all: the decoder's error
    if (!value.is_array())
        return set;
    for (const auto& entry : value) {
        if (!entry.is_string())
            continue;
        // Repeats are dropped by insert, so ["adjustTip","voidTicket","adjustTip"] gives two
        // members with adjustTip first.
        if (auto p = permissionFromWire(entry.get_ref<const std::string&>()))
            set.insert(*p);
    }
    return set;
}

std::string permissionsToJson(const PermissionSet& set) {
    nlohmann::json array = nlohmann::json::array();
    for (Permission p : set)
        array.push_back(permissionWire(p));
    return array.dump();
}

} // namespace glimmerpad
