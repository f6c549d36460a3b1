/*
 * Fetches report figures over HTTP and turns the JSON answers into typed results. Each public read
 * builds a path, awaits get() for the raw body and then decodes it: objectOf() serves answers that
 * are one JSON object, rowsOf() those that are a list of rows, and the package liability read uses
 * a decoder of its own. Nothing is cached, so each call sends a new request. The only state is the
 * shared client, and errors pass through to whoever awaits the task.
 */
#include "features/reporting/data/report_repository.h"

#include "core/models/json_read.h"
#include "core/models/report_json.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::reporting {

using models::JsonDecodeError;
using models::JsonDocument;
using namespace glimmerpad::reports;

namespace {

// Text that does not parse becomes a JsonDecodeError, so callers handle malformed text and a wrong
// shape through the same exception type.
JsonDocument parsedBody(const std::string& body) {
    auto parsed = JsonDocument::tryParse(body);
    if (!parsed)
        throw JsonDecodeError("", "is no JSON");
    // The explicit move is needed because *parsed is not a plain local variable, so the return
    // would otherwise copy the document.
    return std::move(*parsed);
}

// The root is checked to be an object before the reader gets it. The document is a named local so
// that it stays alive while read() walks its root; a reader should therefore return values that
// own their data. Read is deduced from a function name at the call sites, so a reader passed here
// must not be overloaded.
template <class Read> auto objectOf(const std::string& body, Read read) {
    const JsonDocument parsed = parsedBody(body);
    models::json::requireObject(parsed.root(), "");
    return read(parsed.root());
}

// Counterpart of objectOf() for lists: readRows() applies the given reader to the entries and does
// its own check of the root, so requireObject() is not called here.
template <class Read> auto rowsOf(const std::string& body, Read read) {
    const JsonDocument parsed = parsedBody(body);
    return readRows(parsed.root(), read);
}

// The result always holds a pair, even when both strings are empty; a request without a range is
// made by passing std::nullopt to get() instead.
std::optional<std::pair<QString, QString>> rangeOf(QString from, QString to) {
    return std::make_pair(std::move(from), std::move(to));
}

// The base must end in a slash, since none is added: "/api/reports/attendance/" with id 42 gives
// "/api/reports/attendance/42".
std::string staffPath(const char* base, std::int64_t staffId) {
    return std::string(base) + std::to_string(staffId);
}

} // namespace

// Shared request step of all the reads. The parameters are taken by value, so they live in the
// coroutine frame and stay valid across the wait.
QCoro::Task<std::string> ReportRepository::get(std::string path, std::optional<std::pair<QString, QString>> range) {
    network::ApiRequest request = network::ApiClient::make("GET", std::move(path), std::nullopt);
    // Both bounds are sent together or not at all; without a range the request carries neither
    // "from" nor "to".
    if (range) {
        request.queryParameters["from"] = range->first.toStdString();
        request.queryParameters["to"] = range->second.toStdString();
    }
    // The local copy of the shared pointer keeps the client alive until the reply arrives, even if
    // this repository is destroyed meanwhile. Neither this method nor its callers touch a member
    // after the wait.
    const auto client = client_;
    const auto reply = co_await client->send(std::move(request));
    co_return reply.body;
}

QCoro::Task<RevenueSummary> ReportRepository::revenueSummary(QString from, QString to) {
    const std::string body = co_await get("/api/reports/revenue-summary", rangeOf(from, to));
    co_return objectOf(body, readRevenueSummary);
}
QCoro::Task<std::vector<PaymentMethodRow>> ReportRepository::paymentMethods(QString from, QString to) {
    const std::string body = co_await get("/api/reports/payment-methods", rangeOf(from, to));
    co_return rowsOf(body, readPaymentMethodRow);
}
QCoro::Task<std::vector<StaffEarningsRow>> ReportRepository::staffEarnings(QString from, QString to) {
    const std::string body = co_await get("/api/reports/staff-earnings", rangeOf(from, to));
    co_return rowsOf(body, readStaffEarningsRow);
}
// Shares its path prefix with staffEarnings() but adds the staff id, and the answer is a single
// object rather than rows.
QCoro::Task<StaffEarningsDetail> ReportRepository::staffEarningsDetail(std::int64_t staffId, QString from, QString to) {
    const std::string body = co_await get(staffPath("/api/reports/staff-earnings/", staffId), rangeOf(from, to));
    co_return objectOf(body, readStaffEarningsDetail);
}
QCoro::Task<SalesDetail> ReportRepository::salesDetail(QString from, QString to) {
    const std::string body = co_await get("/api/reports/sales-detail", rangeOf(from, to));
    co_return objectOf(body, readSalesDetail);
}
QCoro::Task<AppointmentStats> ReportRepository::appointmentStats(QString from, QString to) {
    const std::string body = co_await get("/api/reports/appointment-stats", rangeOf(from, to));
    co_return objectOf(body, readAppointmentStats);
}
QCoro::Task<std::vector<ResourceUtilizationRow>> ReportRepository::resourceUtilization(QString from, QString to) {
    // This route gets times instead of bare dates, so the day bounds are added here: the last day
    // runs to 23:59:59 and is included. Callers still pass plain dates; a value that already has a
    // time would end up with two.
    const auto range = rangeOf(from + QStringLiteral("T00:00:00"), to + QStringLiteral("T23:59:59"));
    const std::string body = co_await get("/api/reports/resource-utilization", range);
    co_return rowsOf(body, readResourceUtilizationRow);
}
QCoro::Task<CustomerAnalytics> ReportRepository::customerAnalytics(QString from, QString to) {
    const std::string body = co_await get("/api/reports/customer-analytics", rangeOf(from, to));
    co_return objectOf(body, readCustomerAnalytics);
}
QCoro::Task<DiscountSummary> ReportRepository::discountSummary(QString from, QString to) {
    const std::string body = co_await get("/api/reports/discounts", rangeOf(from, to));
    co_return objectOf(body, readDiscountSummary);
}
QCoro::Task<GiftCardSummary> ReportRepository::giftCardSummary(QString from, QString to) {
    const std::string body = co_await get("/api/reports/gift-cards", rangeOf(from, to));
    co_return objectOf(body, readGiftCardSummary);
}
QCoro::Task<LoyaltySummary> ReportRepository::loyaltySummary(QString from, QString to) {
    const std::string body = co_await get("/api/reports/loyalty", rangeOf(from, to));
    co_return objectOf(body, readLoyaltySummary);
}
QCoro::Task<VoidedTicketsSummary> ReportRepository::voidedTickets(QString from, QString to) {
    const std::string body = co_await get("/api/reports/voided-tickets", rangeOf(from, to));
    co_return objectOf(body, readVoidedTicketsSummary);
}
QCoro::Task<std::vector<ForfeitedDepositRow>> ReportRepository::forfeitedDeposits(QString from, QString to) {
    const std::string body = co_await get("/api/reports/forfeited-deposits", rangeOf(from, to));
    co_return rowsOf(body, readForfeitedDepositRow);
}
QCoro::Task<std::vector<AttendanceRow>> ReportRepository::attendance(QString from, QString to) {
    const std::string body = co_await get("/api/reports/attendance", rangeOf(from, to));
    co_return rowsOf(body, readAttendanceRow);
}
// Answers with a list of entries for one staff member, so it goes through rowsOf(), unlike
// staffEarningsDetail(), which reads an object.
QCoro::Task<std::vector<AttendanceEntry>> ReportRepository::attendanceDetail(std::int64_t staffId, QString from,
                                                                             QString to) {
    const std::string body = co_await get(staffPath("/api/reports/attendance/", staffId), rangeOf(from, to));
    co_return rowsOf(body, readAttendanceEntry);
}
QCoro::Task<std::vector<LaborCostRow>> ReportRepository::laborCost(QString from, QString to) {
    const std::string body = co_await get("/api/reports/labor-cost", rangeOf(from, to));
    co_return rowsOf(body, readLaborCostRow);
}
QCoro::Task<PackageLiabilitySummary> ReportRepository::packageLiability() {
    // With no range the query stays empty. The raw body goes straight to a decoder that takes
    // text, so parsedBody() and objectOf() are not involved.
    const std::string body = co_await get("/api/reports/package-liability", std::nullopt);
    co_return decodePackageLiabilitySummary(body);
}

} // namespace glimmerpad::reporting
