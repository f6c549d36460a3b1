#include "core/reports/outside_figures.h"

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

} // namespace

const CertificateFigures& noCertificateFigures() {
    static const NoCertificateFigures none;
    return none;
}

const EgiftFigures& noEgiftFigures() {
    static const NoEgiftFigures none;
    return none;
}

const UnbookedCardFigures& noUnbookedCardFigures() {
    static const NoUnbookedCardFigures none;
    return none;
}

} // namespace glimmerpad::reports
