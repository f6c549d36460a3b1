/*
 * Supplies the objects behind the three figure interfaces: some answer zero or empty without
 * touching the database, the others read the store's own data. Callers reach them by const
 * reference through the accessors at the end. Each accessor owns one function-local static, built
 * on the first call and kept until the program exits, so the bare pointers in an OutsideFigures
 * stay valid.
 */
#include "core/reports/outside_figures.h"

#include "core/database/app_database.h"
#include "core/sales/egift_reads.h"

#include <variant>

namespace glimmerpad::reports {

namespace {

class NoCertificateFigures final : public CertificateFigures {
public:
    CertificateRangeFigures rangeFigures(db::AppDatabase&, const ReportWindow&,
                                         const std::vector<std::int64_t>&) const override {
        return {};
    }
    CertificatesSold soldOn(db::AppDatabase&, const std::vector<std::int64_t>&) const override { return {}; }
    std::int64_t redeemedCount(db::AppDatabase&, std::int64_t) const override { return 0; }
    std::vector<StaffPackageLine> saleCommissionLines(db::AppDatabase&,
                                                      const std::vector<std::int64_t>&) const override {
        return {};
    }
};

class NoEgiftFigures final : public EgiftFigures {
public:
    EgiftReportSummary summary(db::AppDatabase&, const ReportWindow&) const override { return {}; }
};

class NoUnbookedCardFigures final : public UnbookedCardFigures {
public:
    UnbookedCardTotals openTotals(db::AppDatabase&) const override { return {}; }
};

class StoreEgiftFigures final : public EgiftFigures {
public:
    EgiftReportSummary summary(db::AppDatabase& db, const ReportWindow& window) const override {
        return network::loadEgiftReportSummary(db, window.from, window.toExclusive);
    }
};

class StoreUnbookedCardFigures final : public UnbookedCardFigures {
public:
    UnbookedCardTotals openTotals(db::AppDatabase& db) const override {
        UnbookedCardTotals out;
        // An aggregate without GROUP BY gives exactly one row even over an empty table, so
        // rows.front() below exists. CASE without ELSE yields NULL for the other kind, which COUNT
        // and SUM skip: open sales of 500 and 700 cents plus one other charge come out as 2, 1200
        // and 1.
        const auto rows = db.select(
            "SELECT COUNT(CASE WHEN kind = 'sale' THEN id END), "
            "COALESCE(SUM(CASE WHEN kind = 'sale' THEN charged_cents END), 0), "
            "COUNT(CASE WHEN kind <> 'sale' THEN id END) FROM unbooked_card_charges WHERE state = 'open'");
        // A column that does not arrive as a 64-bit integer counts as 0 instead of throwing
        // std::bad_variant_access.
        const auto whole = [&](std::size_t i) {
            return std::holds_alternative<std::int64_t>(rows.front()[i]) ? std::get<std::int64_t>(rows.front()[i]) : 0;
        };
        out.unbookedCardSalesCount = static_cast<int>(whole(0));
        out.unbookedCardSalesCents = whole(1);
        out.unbookedCardOtherCount = static_cast<int>(whole(2));
        return out;
    }
};

} // namespace

const CertificateFigures& noCertificateFigures() {
    static const NoCertificateFigures none;
    return none;
}

const EgiftFigures& noEgiftFigures() {
    static const NoEgiftFigures none;
    return none;
}

const EgiftFigures& storeEgiftFigures() {
    static const StoreEgiftFigures store;
    return store;
}

const UnbookedCardFigures& noUnbookedCardFigures() {
    static const NoUnbookedCardFigures none;
    return none;
}

const UnbookedCardFigures& storeUnbookedCardFigures() {
    static const StoreUnbookedCardFigures store;
    return store;
}

} // namespace glimmerpad::reports
