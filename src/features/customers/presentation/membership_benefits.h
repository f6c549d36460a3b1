#pragma once

#include <QString>

#include <vector>

namespace glimmerpad::customers {

// What the membership gives a customer, in display order.
struct MembershipBenefit {
    QString id;   // "earn" or "discount"
    QString icon; // under assets/images/customers/
    QString title;
    QString subtitle;
};

// A number for the benefit texts: whole numbers without a point (2, 10), others in their shortest
// exact decimal (1.5, 12.5).
QString benefitNumber(double x);
// Earning when loyalty is on with a positive rate, then the tier's discount when it has one; texts in
// the active language.
std::vector<MembershipBenefit> membershipBenefits(bool loyaltyEnabled, double earnPointsPerDollar, double discountRate);

} // namespace glimmerpad::customers
