#pragma once

// The client's records of sold gift certificates (a certificate is a "voucher" on the wire), as the
// primary's certificate routes answer them, and the filters of the sold certificate list with their
// query and key forms.

#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::vouchers {

using models::Json;

struct VoucherDto {
    std::int64_t id = 0;
    QString code;          // canonical serial
    std::int64_t packageId = 0;
    std::int64_t serviceId = 0;
    QString name;          // the definition's name at the time of sale; "" when none was sent
    std::optional<Money> redemptionBase;
    Money price;
    Money tax;
    bool taxExempt = false;
    std::int64_t ticketId = 0;   // the ticket that sold it
    std::optional<std::int64_t> sellerStaffId;
    std::optional<QString> sellerName;
    std::optional<QString> presentedBy;
    std::optional<QString> recipientName;
    std::optional<QString> recipientPhone;
    QString status;        // "unused", "redeemed" or "void"
    QDateTime soldAt;
    std::optional<std::int64_t> saleTicketNumber;
    std::optional<QDateTime> redeemedAt;
    std::optional<std::int64_t> redeemedTicketId;
    std::optional<std::int64_t> redeemedTicketNumber;
    std::optional<QString> redeemedCustomerName;
    std::optional<std::int64_t> stagedOnTicketNumber;   // an open ticket it is entered on for redemption
    bool refunded = false;   // a void certificate whose refund was booked

    bool isUnused() const { return status == QLatin1String("unused"); }
    bool isVoid() const { return status == QLatin1String("void"); }
    bool isRedeemed() const { return status == QLatin1String("redeemed"); }

    // Throws models::JsonDecodeError on a missing or mistyped required member.
    static VoucherDto fromJson(models::JsonView o);
};

struct VoucherHistoryDto {
    QString type;   // "sale", "redeem", "redeem_reversal", "refund" or "void"
    QDateTime createdAt;
    std::optional<QString> staffName;
    std::optional<std::int64_t> orderNumber;

    static VoucherHistoryDto fromJson(models::JsonView o);
};

struct VoucherDetailDto {
    VoucherDto voucher;
    std::vector<VoucherHistoryDto> history;   // oldest first

    static VoucherDetailDto fromJson(models::JsonView o);
};

struct VoucherLineAdded {
    std::int64_t lineId = 0;
    std::vector<std::int64_t> stagedOnTicketIds;
    std::optional<std::vector<std::int64_t>> stagedOnTickets;   // their order numbers, when sent
    std::optional<std::int64_t> orderNumber;

    static VoucherLineAdded fromJson(models::JsonView o);
};

struct RefundLeg {
    Money amount;
    QString method;   // "cash", "credit_card" or another tender's wire name
};

struct CertificateRefundPreview {
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> orderNumber;
    Money amount;
    std::vector<RefundLeg> legs;
    Money creditCardAmount;
    std::optional<Money> cashAmount;
    std::optional<bool> terminalReversible;

    static CertificateRefundPreview fromJson(models::JsonView o);
};

// The filters of the sold certificate list.
struct VoucherFilters {
    std::vector<QString> statuses;   // empty: all
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString q;

    // The query parameters, in the order status, from, to, q, with only the keys that apply.
    std::vector<std::pair<QString, QString>> toQuery() const;
    // The URL query string of toQuery; "" when it is empty. Equal filters give equal keys.
    QString toKey() const;
    static VoucherFilters fromKey(const QString& key);

    bool operator==(const VoucherFilters&) const = default;
};

} // namespace glimmerpad::vouchers
