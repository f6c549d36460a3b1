#pragma once

// How the items card shows the sale: consecutive service lines alike in name, staff and coverage
// as one row with a count, and package sales alike in name, type, price and staff as one row.
// Pure; the lines themselves are never changed.

#include "core/models/checkout_models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace glimmerpad::checkout {

struct GroupedCheckoutLine {
    QString name;
    QString staffName;
    QString staffInitials;
    int count = 1;
    Money price;                    // the members' prices together
    QString source;
    QStringList lineKeys;           // in line order
    std::int64_t serviceId = 0;     // the first member's
    bool packageCovered = false;
    std::optional<Money> listPrice; // before coverage; none for a merged group no package covers
    std::optional<QString> packageName;
    std::optional<std::int64_t> certificateRedemption;
    std::optional<QString> certificateCode;
    std::optional<QString> certificateName;
};

// One pass: a line joins the group just before it only; a certificate redemption is never merged.
std::vector<GroupedCheckoutLine> groupCheckoutLines(const std::vector<models::CheckoutServiceLine>& lines);

struct GroupedCheckoutPackage {
    models::CheckoutPackageLine line;   // the first of the group
    QStringList lineKeys;
    Money total;
    int count() const { return static_cast<int>(lineKeys.size()); }
};

// Groups keyed by name, type, price and staff, in the order each group first appears.
std::vector<GroupedCheckoutPackage> groupCheckoutPackages(const std::vector<models::CheckoutPackageLine>& lines);

} // namespace glimmerpad::checkout
