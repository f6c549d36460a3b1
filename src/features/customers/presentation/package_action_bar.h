#pragma once

#include "features/customers/data/customer_package_repository.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace glimmerpad::customers {

// What this device knows of a package's money back when its bar is drawn.
struct PackageBarFacts {
    // A pending reversal record of this package is stored here, readable or not.
    bool stored = false;
    // A readable pending refund payout of the package's sale ticket targets this package.
    bool finishRecord = false;
    // Any pending refund payout of the sale ticket that is unreadable or targets this package.
    bool payoutPendingHere = false;
    // Whether a card refund of the sale ticket is blocked (a hold or a pending record); none while
    // it is loading or could not be read, which blocks too.
    std::optional<bool> ticketBlocked;
};

// The chips of a package's action bar, in order ("finish", "extend", "adjust", "refund", "void",
// "record"), and which note stands under them: "stored", "blocked" or none.
struct PackageBar {
    QStringList chips;
    QString note;
};

// Whether a package was ever drawn on: fewer sessions or less value left than it was sold with.
bool packageEverRedeemed(const CustomerPackageDto& package);
PackageBar packageBarOf(const CustomerPackageDto& package, const PackageBarFacts& facts);
// What staff read for a refusal of a package change, in the active language; a code without words
// of its own reads "Action failed. Please try again.".
QString packageRefusalText(const QString& code);

} // namespace glimmerpad::customers
