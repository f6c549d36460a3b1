#pragma once

// The report figures the primary computes, one read per report route. Every read is a plain GET;
// `from` and `to` are "yyyy-MM-dd" dates, both included. Failures are the client's errors
// (network::ApiError), raised unchanged; an answer of the wrong shape raises models::JsonDecodeError.

#include "core/models/report_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::reporting {

class ReportRepository {
public:
    explicit ReportRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<reports::RevenueSummary> revenueSummary(QString from, QString to);
    QCoro::Task<std::vector<reports::PaymentMethodRow>> paymentMethods(QString from, QString to);
    QCoro::Task<std::vector<reports::StaffEarningsRow>> staffEarnings(QString from, QString to);
    QCoro::Task<reports::StaffEarningsDetail> staffEarningsDetail(std::int64_t staffId, QString from, QString to);
    QCoro::Task<reports::SalesDetail> salesDetail(QString from, QString to);
    QCoro::Task<reports::AppointmentStats> appointmentStats(QString from, QString to);
    // Sent as local times from the first day's start to the last day's end.
    QCoro::Task<std::vector<reports::ResourceUtilizationRow>> resourceUtilization(QString from, QString to);
    QCoro::Task<reports::CustomerAnalytics> customerAnalytics(QString from, QString to);
    QCoro::Task<reports::DiscountSummary> discountSummary(QString from, QString to);
    QCoro::Task<reports::GiftCardSummary> giftCardSummary(QString from, QString to);
    QCoro::Task<reports::LoyaltySummary> loyaltySummary(QString from, QString to);
    QCoro::Task<reports::VoidedTicketsSummary> voidedTickets(QString from, QString to);
    QCoro::Task<std::vector<reports::ForfeitedDepositRow>> forfeitedDeposits(QString from, QString to);
    QCoro::Task<std::vector<reports::AttendanceRow>> attendance(QString from, QString to);
    QCoro::Task<std::vector<reports::AttendanceEntry>> attendanceDetail(std::int64_t staffId, QString from, QString to);
    QCoro::Task<std::vector<reports::LaborCostRow>> laborCost(QString from, QString to);
    // A balance as of now: no range.
    QCoro::Task<reports::PackageLiabilitySummary> packageLiability();

private:
    QCoro::Task<std::string> get(std::string path, std::optional<std::pair<QString, QString>> range);
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::reporting
