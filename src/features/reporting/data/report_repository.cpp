#include "features/reporting/data/report_repository.h"

#include "core/models/json_read.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::reporting {

using models::Json;
using models::JsonDecodeError;
using namespace glimmerpad::reports;

namespace {

Json parsedBody(const std::string& body) {
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        throw JsonDecodeError("", "is no JSON");
    return parsed;
}

template <class Read> auto objectOf(const std::string& body, Read read) {
    const Json parsed = parsedBody(body);
    models::json::requireObject(parsed, "");
    return read(parsed);
}

template <class T, class Read> std::vector<T> rowsOf(const std::string& body, Read read) {
    return readRows<T>(parsedBody(body), read);
}

std::string staffPath(const char* base, std::int64_t staffId) {
    return std::string(base) + std::to_string(staffId);
}

} // namespace

QCoro::Task<std::string> ReportRepository::get(std::string path, std::optional<std::pair<QString, QString>> range) {
    network::ApiRequest request = network::ApiClient::make("GET", std::move(path), std::nullopt);
    if (range) {
        request.queryParameters["from"] = range->first.toStdString();
        request.queryParameters["to"] = range->second.toStdString();
    }
    const auto client = client_;
    const auto reply = co_await client->send(std::move(request));
    co_return reply.body;
}

QCoro::Task<RevenueSummary> ReportRepository::revenueSummary(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/revenue-summary", std::pair{from, to}), readRevenueSummary);
}
QCoro::Task<std::vector<PaymentMethodRow>> ReportRepository::paymentMethods(QString from, QString to) {
    co_return rowsOf<PaymentMethodRow>(co_await get("/api/reports/payment-methods", std::pair{from, to}),
                                       readPaymentMethodRow);
}
QCoro::Task<std::vector<StaffEarningsRow>> ReportRepository::staffEarnings(QString from, QString to) {
    co_return rowsOf<StaffEarningsRow>(co_await get("/api/reports/staff-earnings", std::pair{from, to}),
                                       readStaffEarningsRow);
}
QCoro::Task<StaffEarningsDetail> ReportRepository::staffEarningsDetail(std::int64_t staffId, QString from, QString to) {
    co_return objectOf(co_await get(staffPath("/api/reports/staff-earnings/", staffId), std::pair{from, to}),
                       readStaffEarningsDetail);
}
QCoro::Task<SalesDetail> ReportRepository::salesDetail(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/sales-detail", std::pair{from, to}), readSalesDetail);
}
QCoro::Task<AppointmentStats> ReportRepository::appointmentStats(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/appointment-stats", std::pair{from, to}), readAppointmentStats);
}
QCoro::Task<std::vector<ResourceUtilizationRow>> ReportRepository::resourceUtilization(QString from, QString to) {
    const std::pair range{from + QStringLiteral("T00:00:00"), to + QStringLiteral("T23:59:59")};
    co_return rowsOf<ResourceUtilizationRow>(co_await get("/api/reports/resource-utilization", range),
                                             readResourceUtilizationRow);
}
QCoro::Task<CustomerAnalytics> ReportRepository::customerAnalytics(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/customer-analytics", std::pair{from, to}), readCustomerAnalytics);
}
QCoro::Task<DiscountSummary> ReportRepository::discountSummary(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/discounts", std::pair{from, to}), readDiscountSummary);
}
QCoro::Task<GiftCardSummary> ReportRepository::giftCardSummary(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/gift-cards", std::pair{from, to}), readGiftCardSummary);
}
QCoro::Task<LoyaltySummary> ReportRepository::loyaltySummary(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/loyalty", std::pair{from, to}), readLoyaltySummary);
}
QCoro::Task<VoidedTicketsSummary> ReportRepository::voidedTickets(QString from, QString to) {
    co_return objectOf(co_await get("/api/reports/voided-tickets", std::pair{from, to}), readVoidedTicketsSummary);
}
QCoro::Task<std::vector<ForfeitedDepositRow>> ReportRepository::forfeitedDeposits(QString from, QString to) {
    co_return rowsOf<ForfeitedDepositRow>(co_await get("/api/reports/forfeited-deposits", std::pair{from, to}),
                                          readForfeitedDepositRow);
}
QCoro::Task<std::vector<AttendanceRow>> ReportRepository::attendance(QString from, QString to) {
    co_return rowsOf<AttendanceRow>(co_await get("/api/reports/attendance", std::pair{from, to}), readAttendanceRow);
}
QCoro::Task<std::vector<AttendanceEntry>> ReportRepository::attendanceDetail(std::int64_t staffId, QString from,
                                                                             QString to) {
    co_return rowsOf<AttendanceEntry>(co_await get(staffPath("/api/reports/attendance/", staffId), std::pair{from, to}),
                                      readAttendanceEntry);
}
QCoro::Task<std::vector<LaborCostRow>> ReportRepository::laborCost(QString from, QString to) {
    co_return rowsOf<LaborCostRow>(co_await get("/api/reports/labor-cost", std::pair{from, to}), readLaborCostRow);
}
QCoro::Task<PackageLiabilitySummary> ReportRepository::packageLiability() {
    co_return objectOf(co_await get("/api/reports/package-liability", std::nullopt), readPackageLiabilitySummary);
}

} // namespace glimmerpad::reporting
