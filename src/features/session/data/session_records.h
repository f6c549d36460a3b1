/*
 * Plain value records for cash sessions: the session itself, a short summary, its cash movements
 * and its closing report. Each is built from a JSON object by a static fromJson, which
 * SessionRepository calls on a reply, so the screens read finished fields. An optional field is
 * one that may have no value, such as the close time of a session that is still open, and none is
 * kept apart from zero.
 */
#pragma once

#include "core/models/json_read.h"
#include "core/models/report_types.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::session {

// One cash session as the primary answers it. Money is read into whole cents once, here.
struct SessionDto {
    std::int64_t id = 0;
    QString status;
    QString businessDate; // YYYY-MM-DD
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    std::optional<std::int64_t> openedByStaffId;
    std::optional<std::int64_t> closedByStaffId;
    QString openTrigger;
    std::optional<QString> closeTrigger;
    std::optional<Money> startingFloat;
    std::optional<Money> expectedCash;
    std::optional<Money> countedCash;
    std::optional<Money> cashVariance;
    std::optional<std::int64_t> ticketCount;
    std::optional<Money> grossSales;
    std::optional<Money> netSales;
    std::optional<QString> notes;
    std::optional<QString> openedByName;
    std::optional<QString> closedByName;

    // An exact, case-sensitive match: any other status, the empty default included, reads as not
    // open.
    bool isOpen() const { return status == QLatin1String("open"); }
    static SessionDto fromJson(models::JsonView object);
};

struct SessionSummaryDto {
    std::int64_t ticketCount = 0;
    Money netRevenue;
    static SessionSummaryDto fromJson(models::JsonView object);
};

struct CashMovementDto {
    std::int64_t id = 0;
    QString type; // pay_in, pay_out
    // The direction is carried by `type`; the dialog's list puts "+" or "-" in front according to
    // isPayIn().
    Money amount;
    std::optional<QString> reason;
    QDateTime createdAt;
    // The dialog shows whatever is not "pay_in" as a pay out, an unknown type included.
    bool isPayIn() const { return type == QLatin1String("pay_in"); }
    static CashMovementDto fromJson(models::JsonView object);
};

struct UnbookedCardTotals {
    std::int64_t salesCount = 0;
    std::int64_t salesCents = 0;
    std::int64_t otherCount = 0;
    // Goes by the counts alone, so one sale of 0 cents still answers true.
    bool any() const { return salesCount != 0 || otherCount != 0; }
    static UnbookedCardTotals fromJson(models::JsonView object);
};

struct SessionZReportDto {
    std::int64_t sessionId = 0;
    QString status;
    QString businessDate;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    reports::RevenueSummary revenue;
    std::vector<reports::PaymentMethodRow> paymentMethods;
    std::vector<reports::StaffEarningsRow> staffEarnings;
    std::optional<Money> startingFloat;
    // A plain value, zero by default, where SessionDto holds an optional.
    Money expectedCash;
    std::optional<Money> countedCash;
    std::optional<Money> cashVariance;
    Money cashPaidIn;
    Money cashPaidOut;
    std::optional<QString> openedByName;
    std::optional<QString> closedByName;
    std::optional<QString> notes;
    UnbookedCardTotals unbooked;

    static SessionZReportDto fromJson(models::JsonView object);
};

} // namespace glimmerpad::session
