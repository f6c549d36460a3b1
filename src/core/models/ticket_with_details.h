/*
 * Holds the plain value types that a ticket's JSON is decoded into, with small questions answered
 * from their fields. TicketWithDetails is the root: it owns the header and all line lists by
 * value, and line types such as TicketServiceDto in turn own their nested entries. Each type has a
 * static fromJson that fills it. Statuses and kinds are kept as text and compared exactly, so a
 * value unknown to the predicates makes them false instead of failing. An empty optional means the
 * member was not given, which several predicates treat differently from zero.
 */
#pragma once

#include "core/models/customer_dto.h"
#include "core/models/json_read.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::models {

using Id = std::int64_t;

// One guest of a party ticket.
struct TicketPartyGuest {
    // Labels add one to it: index 1 is shown as guest number 2.
    std::int64_t guestIndex = 0;
    std::int64_t customerId = 0;
    std::optional<QString> customerName;
    // An unnamed guest. The owner labels then use the guest number and ignore customerName.
    bool isGuest = false;
    std::int64_t lineCount = 0;

    static TicketPartyGuest fromJson(JsonView object);
};

// A ticket split off this one.
struct TicketSplitLink {
    std::int64_t id = 0;
    std::optional<std::int64_t> orderNumber;
    QString status;
    std::optional<std::int64_t> guestIndex;
    std::optional<QString> customerName;
    bool isGuest = false;
    Money total;
    // Like the header's sessionNumber, empty when the payload does not give one.
    std::optional<std::int64_t> sessionNumber;

    static TicketSplitLink fromJson(JsonView object);
};

// The ticket header, read from the top level of the ticket object.
struct TicketDto {
    Id id = 0;
    std::optional<std::int64_t> orderNumber;
    // The place of the ticket's cash session on its business date, given only where that date had
    // more than one session.
    std::optional<std::int64_t> sessionNumber;
    std::optional<Id> sessionId;
    QString status; // waiting, in_service, ready, completed, voided, merged
    // Required when decoding, so the 0 is only the state of an object not yet filled.
    std::int64_t version = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> voidReason;
    std::optional<Id> mergedIntoTicketId;
    std::optional<std::int64_t> mergedIntoOrderNumber;
    std::optional<std::int64_t> mergedIntoSessionNumber;
    bool taxExempt = false;
    Money tip;
    Money total;
    std::optional<std::int64_t> pointsEarned;
    std::optional<std::int64_t> pointsRedeemed;
    std::optional<Money> pointsValue;
    std::optional<Money> giftCardSubtotal;
    std::optional<Money> packageSubtotal;
    std::optional<QString> notes;
    // Without an appointment ticketUnnamedGuests reports nobody, even if partyGuests has unnamed
    // entries.
    std::optional<Id> appointmentId;
    std::vector<TicketPartyGuest> partyGuests;
    // Read from the "partySize" member. Use partySize() instead of this field, as it also covers
    // the ticket that has none.
    std::optional<std::int64_t> storedPartySize;
    // Present when the ticket stands for one guest of the party; ticketUnnamedGuests then looks at
    // the first customer and not at partyGuests.
    std::optional<std::int64_t> guestIndex;
    std::optional<Id> splitFromTicketId;
    std::optional<std::int64_t> splitFromOrderNumber;
    std::optional<std::int64_t> splitFromSessionNumber;
    std::vector<TicketSplitLink> splitTickets;
    // Whole cents in an integer, unlike the Money fields around it.
    std::optional<std::int64_t> depositKeptCents;
    // Both refund predicates are false while this is empty, so it must not be defaulted to zero: a
    // partly refunded paid ticket would then count as fully refunded.
    std::optional<Money> refundableRemaining;
    std::optional<Money> displayAmount;
    std::optional<Money> displaySubtotal;
    std::optional<Money> packageCredit;
    std::optional<Money> summaryTax;
    std::optional<Money> summaryDiscount;
    std::optional<Money> summarySurcharge;
    std::optional<Money> summaryCashDiscount;
    std::optional<Money> summaryTip;

    static TicketDto fromJson(JsonView object);

    // The stored party size, or the party guests plus the main customer.
    std::int64_t partySize() const;
    // "#" + order number, or "#" + id without one.
    QString displayNumber() const;
};

// Staff on a service line.
struct StaffAssignmentDto {
    Id staffId = 0;
    QString staffName;
    double ratio = 0;
    // Text such as "percent", which is also the default when the payload names no type.
    QString commissionType;
    double commissionRate = 0;
    Money commissionFlat;

    static StaffAssignmentDto fromJson(JsonView object);
};

// One service line.
struct TicketServiceDto {
    Id id = 0;
    Id serviceId = 0;
    QString serviceName;
    Money price;
    // Not limited to the two values tested below: "voided" also occurs and takes the line out of
    // the service work in hasNoServiceWork.
    QString status;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<CustomerDto> customer;
    std::vector<StaffAssignmentDto> assignments;
    std::optional<QString> extraTimesJson;
    std::optional<QDateTime> extrasStartAt;
    std::optional<Id> resourceId;
    std::optional<QString> resourceName;
    // Its presence alone marks the line as redeemed, as does that of voucherId; the value is not
    // looked at.
    std::optional<Id> customerPackageId;
    std::optional<Money> preRedeemPrice;
    std::optional<QString> packageName;
    std::optional<Id> voucherId;
    std::optional<QString> voucherCode;
    std::optional<QString> voucherName;
    std::optional<Money> voucherRedemptionValue;
    std::optional<std::int64_t> startOffsetMin;
    std::optional<std::int64_t> durationOverrideMin;
    std::optional<QString> priceType;
    std::optional<Id> addOnOfLineId;

    static TicketServiceDto fromJson(JsonView object);

    bool isInService() const { return status == QLatin1String("in_service"); }
    bool isComplete() const { return status == QLatin1String("completed"); }
    // The line redeems a customer package or a gift certificate.
    bool isRedeemed() const { return customerPackageId.has_value() || voucherId.has_value(); }
};

// One payment.
struct PaymentDto {
    Id id = 0;
    QString method;
    Money amount;
    std::optional<Money> tenderedAmount;
    Money adjustment;
    std::optional<Id> egiftDeductionId;

    static PaymentDto fromJson(JsonView object);
};

// One product line.
struct TicketProductLine {
    Id id = 0;
    Id productId = 0;
    QString name;
    Money price;
    // The quantity sold. For what the customer still has after exchanges, use activeProducts.
    std::int64_t quantity = 0;
    std::optional<Id> sellerStaffId;
    std::optional<QString> sellerName;
    QString commissionType;
    double commissionRate = 0;
    Money commissionFlat;
    std::optional<Money> tax;

    static TicketProductLine fromJson(JsonView object);
};

// One gift card line.
struct TicketGiftCardDto {
    Id id = 0;
    QString code;
    Money amount;
    QString type;
    Money promoBonus;

    static TicketGiftCardDto fromJson(JsonView object);
};

// One package sale line.
struct TicketPackageDto {
    Id id = 0;
    Id packageId = 0;
    QString name;
    // An exact match is needed by the two predicates below; "sessions" has no predicate and is the
    // default.
    QString type; // sessions, value, period
    Money price;
    std::optional<QString> nameAlt;
    std::optional<std::int64_t> totalSessions;
    std::optional<Money> faceValue;
    std::optional<Id> sellerStaffId;
    std::optional<QString> sellerName;

    static TicketPackageDto fromJson(JsonView object);

    bool isPeriodPass() const { return type == QLatin1String("period"); }
    bool isValueCard() const { return type == QLatin1String("value"); }
};

// One gift certificate sold on the ticket.
struct TicketVoucherDto {
    Id id = 0;
    QString code;
    Id packageId = 0;
    QString name;
    Money price;
    std::optional<Id> sellerStaffId;
    std::optional<QString> sellerName;
    std::optional<QString> presentedBy;
    std::optional<QString> recipientName;
    std::optional<QString> recipientPhone;
    std::optional<QString> status;
    bool refunded = false;

    static TicketVoucherDto fromJson(JsonView object);
};

// One refunded line.
struct RefundLineDto {
    QString sourceType; // service, product, ...
    // The id of the ticket line the refund covers. Ids are meaningful only together with
    // sourceType, so compare both.
    Id sourceId = 0;
    QString name;
    std::int64_t quantity = 0;

    static RefundLineDto fromJson(JsonView object);
};

// One refund.
struct RefundDto {
    Id id = 0;
    // "package" is the value hasPackageRefund looks for.
    QString kind;
    std::optional<QString> reason;
    std::vector<RefundLineDto> lines;

    static RefundDto fromJson(JsonView object);
};

// One line of a product exchange.
struct ExchangeLineDto {
    QString direction; // "return" for a product taken back
    QString sourceType;
    // The id of the product line on this ticket, not of the product; the product is in productId.
    // Two lines selling the same product are therefore lowered separately.
    Id sourceId = 0;
    QString name;
    std::int64_t quantity = 0;
    Id productId = 0;

    static ExchangeLineDto fromJson(JsonView object);
};

// One product exchange.
struct ExchangeDto {
    Id id = 0;
    std::optional<QString> reason;
    std::vector<ExchangeLineDto> lines;

    static ExchangeDto fromJson(JsonView object);
};

// One return of e-gift value.
struct TicketEgiftReturnDto {
    std::int64_t id = 0;
    QString source;
    std::int64_t amountCents = 0;
    QString status; // pending, succeeded, failed, resolved
    std::optional<QString> errorCode;
    bool cashPayable = false;

    static TicketEgiftReturnDto fromJson(JsonView object);

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool isSucceeded() const { return status == QLatin1String("succeeded"); }
    bool isResolved() const { return status == QLatin1String("resolved"); }
    // Looks at the error code alone, whatever the status of the return. An empty errorCode equals
    // no text, so the result is then false.
    bool isConflict() const { return errorCode == QLatin1String("idempotency_conflict"); }
    bool isCardLinked() const { return errorCode == QLatin1String("card_not_found"); }
    bool isReversalLimit() const { return errorCode == QLatin1String("reversal_limit"); }
};

// One e-gift card deduction on the ticket.
struct TicketEgiftDto {
    std::int64_t deductionId = 0;
    QString maskedRef;
    // Whole cents: 1250 stands for 12.50.
    std::int64_t amountCents = 0;
    // Empty when no balance was given, which is not the same as a balance of 0.
    std::optional<std::int64_t> balanceAfterCents;
    QString status; // pending, succeeded, releasing, released, consumed, failed
    bool cardStarted = false;
    std::optional<QString> errorCode;
    bool retryable = false;
    std::vector<TicketEgiftReturnDto> returns;

    static TicketEgiftDto fromJson(JsonView object);

    // Pending or held. A deduction in "releasing" is no longer open, though its release has not
    // ended.
    bool isOpen() const { return isPending() || isHeld(); }
    bool isHeld() const { return status == QLatin1String("succeeded"); }
    bool isPending() const { return status == QLatin1String("pending"); }
    bool isReleasing() const { return status == QLatin1String("releasing"); }
    bool isReleased() const { return status == QLatin1String("released"); }
    bool isConsumed() const { return status == QLatin1String("consumed"); }
    // Counts only while the deduction is pending or releasing. An error code left on a succeeded
    // or released deduction is ignored, unlike in TicketEgiftReturnDto, where the status plays no
    // part.
    bool isConflict() const { return (isPending() || isReleasing()) && errorCode == QLatin1String("idempotency_conflict"); }
    bool isCardLinked() const { return (isPending() || isReleasing()) && errorCode == QLatin1String("card_not_found"); }
    // The return that releases the held deduction.
    const TicketEgiftReturnDto* releaseReturn() const;
};

// Every device's read model of one ticket. Decoding is all or nothing: any refused member raises
// JsonDecodeError.
struct TicketWithDetails {
    // Decoded from the same JSON object as the lists below, not from a nested "ticket" member.
    TicketDto ticket;
    // The first entry is treated as the main customer by the owner queries, so the order matters.
    std::vector<CustomerDto> customers;
    std::vector<TicketServiceDto> services;
    std::vector<PaymentDto> payments;
    std::vector<TicketProductLine> products;
    std::vector<TicketGiftCardDto> giftCards;
    std::vector<TicketPackageDto> packages;
    std::vector<TicketVoucherDto> vouchers;
    std::vector<RefundDto> refunds;
    Money refundedTotal;
    std::vector<ExchangeDto> exchanges;
    Money exchangedNet;
    bool showLineOwners = false;
    // Three cases: empty means neither predicate below holds, "ok" means the void is open, and any
    // other text means it is refused and is the reason to read.
    std::optional<QString> packageSaleVoid;
    std::vector<TicketEgiftDto> egift;

    static TicketWithDetails fromJson(JsonView object);

    // Paid is the status "completed"; the payments list and its amounts are not consulted.
    bool isPaid() const { return ticket.status == QLatin1String("completed"); }
    bool isVoided() const { return ticket.status == QLatin1String("voided"); }
    bool isInService() const { return ticket.status == QLatin1String("in_service"); }
    bool isWaiting() const { return ticket.status == QLatin1String("waiting"); }
    bool isMerged() const { return ticket.status == QLatin1String("merged"); }
    bool isClosed() const;
    bool hasCertificateSale() const { return !vouchers.empty(); }
    bool isCertificateOnly() const { return !vouchers.empty() && services.empty() && products.empty(); }
    bool hasPackageRefund() const;
    bool packageSaleVoidOpen() const { return packageSaleVoid == QLatin1String("ok"); }
    // The presence test comes first because an empty optional also differs from "ok" and would
    // otherwise count as refused.
    bool packageSaleVoidRefused() const { return packageSaleVoid && *packageSaleVoid != QLatin1String("ok"); }
    QString displayName() const;

    bool hasBillableLine() const;
    bool hasNoServiceWork() const;
    bool canCheckout() const;
    bool isFullyRefunded() const;
    bool isPartiallyRefunded() const;
    // Depends on certificates and service lines only. A certificate sold with a product still
    // refuses the tip, while one service line, whatever its status, lifts the refusal.
    bool refusesCertificateTip() const { return !vouchers.empty() && services.empty(); }

    // The ids are those of TicketServiceDto::id; the set is built anew on each call, so keep the
    // result when testing many lines.
    QSet<Id> refundedServiceIds() const;
    bool hasRedemptionToReturn() const;
    // The product lines less the quantities exchanged away.
    std::vector<TicketProductLine> activeProducts() const;
    // The deductions not in "failed", in order.
    std::vector<TicketEgiftDto> shownEgift() const;
};

} // namespace glimmerpad::models
