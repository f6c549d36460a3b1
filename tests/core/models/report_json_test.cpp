#include "core/models/report_json.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using models::Json;
using namespace glimmerpad::reports;

std::string failurePath(const std::function<void()>& read) {
    try {
        read();
    } catch (const models::JsonDecodeError& e) {
        return e.path();
    }
    return "(read)";
}

TEST(ReportReaders, AttendanceEntryAndForfeitedDeposit) {
    const AttendanceEntry open = readAttendanceEntry(
        Json::parse(R"({"clockedInAt": "2024-05-01T09:00:00", "clockedOutAt": null, "minutes": 95.0, "open": true})"));
    EXPECT_EQ(open.clockedInAt, QDateTime(QDate(2024, 5, 1), QTime(9, 0)).toMSecsSinceEpoch());
    EXPECT_FALSE(open.clockedOutAt);
    EXPECT_EQ(open.minutes, 95);
    EXPECT_TRUE(open.open);
    EXPECT_FALSE(open.adjusted);
    const AttendanceEntry closed = readAttendanceEntry(Json::parse(
        R"({"clockedInAt": "2024-05-01T09:00:00", "clockedOutAt": "2024-05-01T10:30:00", "minutes": 90.7, "open": false, "adjusted": true})"));
    EXPECT_EQ(closed.minutes, 90) << "the fraction is dropped";
    EXPECT_TRUE(closed.adjusted);
    EXPECT_EQ(failurePath([] { readAttendanceEntry(Json::parse(R"({"clockedInAt": "2024-05-01T09:00:00", "minutes": 1})")); }),
              "open");

    const ForfeitedDepositRow row = readForfeitedDepositRow(Json::parse(
        R"({"createdAt": "2024-05-02T12:00:00", "kind": "forfeit", "amount": 12.5, "cloudBookingId": "bk-1", "customerName": null, "appointmentId": 7})"));
    EXPECT_EQ(row.kind, "forfeit");
    EXPECT_EQ(row.amount.cents(), 1250);
    EXPECT_EQ(row.cloudBookingId, "bk-1");
    EXPECT_FALSE(row.customerName);
    EXPECT_EQ(failurePath([] {
                  readForfeitedDepositRow(Json::parse(
                      R"({"createdAt": "2024-05-02T12:00:00", "kind": "surplus", "amount": "12", "cloudBookingId": "b"})"));
              }),
              "amount");
}

TEST(ReportReaders, AFailingMemberIsNamedByItsPath) {
    EXPECT_TRUE(readRows<PaymentMethodRow>(Json::array(), readPaymentMethodRow).empty());
    const Json rows = Json::parse(R"([{"method": "cash", "count": 1, "amount": 5, "fraction": 1},
                                      {"method": "card", "count": 1, "amount": "5", "fraction": 1}])");
    EXPECT_EQ(failurePath([&] { readRows<PaymentMethodRow>(rows, readPaymentMethodRow); }), "[1].amount");
    EXPECT_EQ(failurePath([] { readRows<PaymentMethodRow>(Json::object(), readPaymentMethodRow); }), "")
        << "an object where a list belongs fails";
    const Json detail = Json::parse(R"({"staffId": 3, "staffName": "Ann", "totalCommission": 1, "totalTips": 0, "total": 1,
        "groups": [{"ticketId": 9, "saleDate": "2024-05-01T10:00:00", "tipShare": 0, "subtotal": 1,
                    "lines": [{"serviceName": "Cut", "price": 10, "ratio": 1, "commissionRate": "x", "commission": 1}]}]})");
    EXPECT_EQ(failurePath([&] { readStaffEarningsDetail(detail); }), "groups[0].lines[0].commissionRate");
}

} // namespace
} // namespace glimmerpad::test
