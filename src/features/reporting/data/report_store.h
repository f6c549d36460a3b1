#pragma once

// The report figures the screens share, one keyed family per report. A range family's key is
// "from|to" ("2024-05-01|2024-05-31", as utils::date_range::DateRange::key makes it); a staff family's
// key is the staff id before it ("12|2024-05-01|2024-05-31"); the package liability has the one key
// kLiabilityKey. Every reader of a key shares one read and its value; a key lives while a reader holds
// it; a reload, and a failed one, keeps the last value readable. A write whose reply names the
// `reporting` domain reads every live key of every family again. A key not of its family's form fails
// without a request.
//
// Lives on the UI thread.

#include "core/data/domain_bus.h"
#include "core/models/report_types.h"
#include "core/data/keyed_read_cache.h"
#include "features/reporting/data/report_repository.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace glimmerpad::reporting {

template <class T> using ReportFamily = data::KeyedReadCache<T>;

// A key that is not of its family's form.
class MalformedReportKey : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline const QString kLiabilityKey = QStringLiteral("now");

class ReportStore {
public:
    // `repository` is read at every fetch: the one of the client as it is then.
    ReportStore(std::function<std::shared_ptr<ReportRepository>()> repository, data::DomainBus* bus);

    ReportFamily<reports::RevenueSummary>& revenueSummary() { return revenueSummary_; }
    ReportFamily<std::vector<reports::PaymentMethodRow>>& paymentMethods() { return paymentMethods_; }
    ReportFamily<std::vector<reports::StaffEarningsRow>>& staffEarnings() { return staffEarnings_; }
    ReportFamily<reports::StaffEarningsDetail>& staffEarningsDetail() { return staffEarningsDetail_; }
    ReportFamily<reports::SalesDetail>& salesDetail() { return salesDetail_; }
    ReportFamily<reports::AppointmentStats>& appointmentStats() { return appointmentStats_; }
    ReportFamily<std::vector<reports::ResourceUtilizationRow>>& resourceUtilization() { return resourceUtilization_; }
    ReportFamily<reports::CustomerAnalytics>& customerAnalytics() { return customerAnalytics_; }
    ReportFamily<reports::DiscountSummary>& discountSummary() { return discountSummary_; }
    ReportFamily<reports::GiftCardSummary>& giftCardSummary() { return giftCardSummary_; }
    ReportFamily<reports::LoyaltySummary>& loyaltySummary() { return loyaltySummary_; }
    ReportFamily<reports::VoidedTicketsSummary>& voidedTickets() { return voidedTickets_; }
    ReportFamily<std::vector<reports::ForfeitedDepositRow>>& forfeitedDeposits() { return forfeitedDeposits_; }
    ReportFamily<std::vector<reports::AttendanceRow>>& attendance() { return attendance_; }
    ReportFamily<std::vector<reports::AttendanceEntry>>& attendanceDetail() { return attendanceDetail_; }
    ReportFamily<std::vector<reports::LaborCostRow>>& laborCost() { return laborCost_; }
    ReportFamily<reports::PackageLiabilitySummary>& packageLiability() { return packageLiability_; }

    // Reads every live key of every family once more (the screen's refresh); values stay meanwhile.
    void reloadAll();

    // Live keys over every family, and reads started: for the screens' diagnostics and the tests.
    std::size_t liveKeys() const;
    int reads() const;

private:
    std::function<std::shared_ptr<ReportRepository>()> repository_;
    ReportFamily<reports::RevenueSummary> revenueSummary_;
    ReportFamily<std::vector<reports::PaymentMethodRow>> paymentMethods_;
    ReportFamily<std::vector<reports::StaffEarningsRow>> staffEarnings_;
    ReportFamily<reports::StaffEarningsDetail> staffEarningsDetail_;
    ReportFamily<reports::SalesDetail> salesDetail_;
    ReportFamily<reports::AppointmentStats> appointmentStats_;
    ReportFamily<std::vector<reports::ResourceUtilizationRow>> resourceUtilization_;
    ReportFamily<reports::CustomerAnalytics> customerAnalytics_;
    ReportFamily<reports::DiscountSummary> discountSummary_;
    ReportFamily<reports::GiftCardSummary> giftCardSummary_;
    ReportFamily<reports::LoyaltySummary> loyaltySummary_;
    ReportFamily<reports::VoidedTicketsSummary> voidedTickets_;
    ReportFamily<std::vector<reports::ForfeitedDepositRow>> forfeitedDeposits_;
    ReportFamily<std::vector<reports::AttendanceRow>> attendance_;
    ReportFamily<std::vector<reports::AttendanceEntry>> attendanceDetail_;
    ReportFamily<std::vector<reports::LaborCostRow>> laborCost_;
    ReportFamily<reports::PackageLiabilitySummary> packageLiability_;
};

} // namespace glimmerpad::reporting
