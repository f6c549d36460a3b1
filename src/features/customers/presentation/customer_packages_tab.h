#pragma once

#include "features/customers/data/customer_package_repository.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace glimmerpad::customers {

// The packages tab's order: the usable packages, then the used-up ones, then every other that
// cannot be used (refunded, voided, expired), each pass keeping the order received.
std::vector<CustomerPackageDto> listedPackages(const std::vector<CustomerPackageDto>& packages, const QDateTime& now);
// Why a package cannot be used: used up, voided, refunded, or expired for any other state.
QString packageStatusLabel(const CustomerPackageDto& package);
// "3 of 10 used", "$60 of $100 used"; empty without a progress.
QString packageUsedText(const CustomerPackageDto& package);
// A period package's caps: "1/day · 3/week", or "Unlimited during validity" without one.
QString periodCapsText(const CustomerPackageDto& package);
// One row of the tab, in the active language with English dates.
QVariantMap packageRowView(const CustomerPackageDto& package, const QDateTime& now, bool bookable);

// The ledger's texts: a transaction type's label, the change it made, and an extension's note read
// as dates ("— → Mar 5, 2026"), shown as stored when it cannot be read.
QString packageTxnLabel(const QString& type);
QString packageTxnDelta(const CustomerPackageTxnDto& txn);
QString extendNoteText(const QString& note);
// One ledger block: date, label, delta, the refund legs and the note.
QVariantMap packageTxnView(const CustomerPackageTxnDto& txn);

} // namespace glimmerpad::customers
