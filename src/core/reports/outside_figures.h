#pragma once

// Figures of services the primary does not run yet: gift certificate sales, redemptions and refunds,
// e-gift cards held by the maker's cloud, and card charges no ticket booked. The reports read them
// through these interfaces; until those services land, every figure is none (zero, or empty).

#include "core/reports/report_reads.h"
#include "core/models/report_types.h"
#include "core/reports/staff_earnings_calc.h"

#include <cstdint>
#include <vector>

namespace glimmerpad::reports {

// Certificates of a window: sold on its tickets, redeemed and refunded in it.
struct CertificateRangeFigures {
    std::int64_t soldCount = 0;
    Money soldAmount;
    std::int64_t redeemedCount = 0;
    std::int64_t refundedCount = 0;
    Money refundedAmount;
};

struct CertificatesSold {
    std::int64_t count = 0;
    Money amount;
};

class CertificateFigures {
public:
    virtual ~CertificateFigures() = default;
    // `ticketIds` may be long: an implementation binds them in batches.
    virtual CertificateRangeFigures rangeFigures(db::AppDatabase& db, const ReportWindow& window,
                                                 const std::vector<std::int64_t>& ticketIds) const = 0;
    virtual CertificatesSold soldOn(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds) const = 0;
    // Redemptions less redemption reversals booked in the session.
    virtual std::int64_t redeemedCount(db::AppDatabase& db, std::int64_t sessionId) const = 0;
    // The sellers' lines of certificates sold on completed tickets among the ids.
    virtual std::vector<StaffPackageLine> saleCommissionLines(db::AppDatabase& db,
                                                              const std::vector<std::int64_t>& ticketIds) const = 0;
};

class EgiftFigures {
public:
    virtual ~EgiftFigures() = default;
    virtual EgiftReportSummary summary(db::AppDatabase& db, const ReportWindow& window) const = 0;
};

class UnbookedCardFigures {
public:
    virtual ~UnbookedCardFigures() = default;
    // The store's open unbooked card charges now.
    virtual UnbookedCardTotals openTotals(db::AppDatabase& db) const = 0;
};

// The figures that answer none.
const CertificateFigures& noCertificateFigures();
const EgiftFigures& noEgiftFigures();
const UnbookedCardFigures& noUnbookedCardFigures();

// The e-gift ledger's figures of the range, from the store's deductions' payments and returns.
const EgiftFigures& storeEgiftFigures();

// The open unbooked card charges of the store's owner queue, whatever their date or session.
const UnbookedCardFigures& storeUnbookedCardFigures();

// What the reports read of those services; each points at its none until the service exists.
struct OutsideFigures {
    const CertificateFigures* certificates = &noCertificateFigures();
    const EgiftFigures* egift = &noEgiftFigures();
    const UnbookedCardFigures* unbookedCards = &noUnbookedCardFigures();
};

} // namespace glimmerpad::reports
