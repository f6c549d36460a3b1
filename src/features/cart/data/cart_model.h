#pragma once

// The sale being assembled at the front desk, as immutable values: every change builds a new
// state and shares what did not change, so two states compare by identity.

#include "core/models/customer_dto.h"
#include "core/models/ticket_queries.h"
#include "core/utils/money.h"
#include "core/utils/voucher_serial.h"
#include "features/staff/data/staff_dto.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::checkin {

enum class CartItemKind { service, product, giftCard, package, certificate };
const char* cartItemKindName(CartItemKind kind);

// The catalogue records a line carries; a line built from a ticket carries a minimal one.
struct CartService {
    std::int64_t id = 0;
    QString name;
    Money price;
    QString priceType = QStringLiteral("fixed");
    std::int64_t categoryId = 0;
    // The catalogue's commission settings of the service.
    std::optional<Money> commissionFlat = std::nullopt;
    std::optional<QString> commissionType = std::nullopt;
    double defaultCommissionRate = 0;
    bool operator==(const CartService&) const = default;
};

struct CartProduct {
    std::int64_t id = 0;
    QString name;
    Money price;
    QString priceType = QStringLiteral("fixed");
    bool operator==(const CartProduct&) const = default;
};

// A package definition, or a gift certificate definition when isCertificate is set.
struct CartPackage {
    std::int64_t id = 0;
    QString name;
    QString type = QStringLiteral("sessions");
    Money price;
    bool isCertificate = false;
    std::optional<QString> nameAlt = std::nullopt;
    std::optional<std::int64_t> totalSessions = std::nullopt;
    std::optional<Money> faceValue = std::nullopt;
    QString saleCommissionType = QStringLiteral("percent");
    std::optional<double> saleCommissionRate = std::nullopt;
    std::optional<Money> saleCommissionFlat = std::nullopt;
    bool operator==(const CartPackage&) const = default;
};

// A gift certificate to redeem on a service line.
struct CartVoucher {
    std::int64_t id = 0;
    QString code;
    QString name;
    Money price;
    std::optional<Money> redemptionBase;
    std::int64_t serviceId = 0;
};

// Serials are bearer credentials compared in one form (utils::canonicalVoucherSerial).
using utils::canonicalVoucherSerial;

struct UnansweredWrite {
    std::optional<std::string> createKey;
    bool operator==(const UnansweredWrite&) const = default;
};

struct CartItem {
    std::int64_t id = 0;
    std::optional<CartService> service;
    std::optional<CartProduct> product;
    std::optional<staff::StaffDto> assignedStaff;
    CartItemKind kind = CartItemKind::service;
    std::optional<QString> giftCardCode;
    std::optional<Money> giftCardAmount;
    std::optional<CartPackage> package;
    std::optional<std::int64_t> redeemPackageId;
    std::optional<std::int64_t> voucherId;
    std::optional<QString> voucherSerial;
    std::optional<QString> voucherName;
    std::optional<Money> voucherValue;
    std::optional<UnansweredWrite> unansweredWrite;
    std::optional<CartPackage> certificateDefinition;
    std::optional<QString> certificateSerial;
    std::optional<QString> presentedBy;
    std::optional<QString> recipientName;
    std::optional<QString> recipientPhone;
    std::optional<std::int64_t> promoRuleId;
    std::optional<Money> bonusAmount;
    bool fromTicket = false;
    std::optional<std::int64_t> ticketLineId;
    std::optional<std::int64_t> persistedTicketId;
    std::optional<Money> customPrice;
    std::optional<std::int64_t> guestCustomerId;
    std::optional<std::int64_t> ownerCustomerId;
    std::optional<std::int64_t> addOnOfItemId;
    // The idempotency key of this line's own write to an existing ticket: made at the first attempt
    // and sent again by every retry until the line is persisted, so a lost answer cannot add it twice.
    std::optional<std::string> writeKey;

    Money unitPrice() const;
    std::optional<std::int64_t> staffId() const { return assignedStaff ? std::optional(assignedStaff->id) : std::nullopt; }
    std::optional<std::int64_t> owner() const { return ownerCustomerId ? ownerCustomerId : guestCustomerId; }
    bool hasVoucher() const { return voucherId.has_value(); }
    bool isWritten() const { return ticketLineId.has_value(); }
    // A service line redeeming a certificate that is not on the ticket yet.
    bool isRedemptionLine() const { return kind == CartItemKind::service && voucherId && !ticketLineId; }
    // Stages the certificate: id, canonical serial, name, and the redemption base (else the price).
    void setVoucher(const CartVoucher& voucher);
    void clearVoucher();
};

struct QuotedRedemption {
    int serviceIndex = 0;
    QString code;
    std::optional<std::int64_t> voucherId;
    std::optional<std::string> error;
};

struct QuotedVoucherSaleIssue {
    QString code;
    std::string error;
    std::optional<std::int64_t> orderNumber;
};

// The members of a quote reply the cart reads.
struct CartQuote {
    Money rawSubtotal;
    Money total;
    Money amountDue;
    Money serviceTax;
    Money productTax;
    Money packageTax;
    Money tierDiscountAmount;
    std::optional<std::vector<QuotedRedemption>> redemptions;
    std::vector<std::string> voucherIssues;
    std::vector<QuotedVoucherSaleIssue> voucherSaleIssues;
    bool depositRefundInProgress = false;

    // Throws models::JsonDecodeError for a reply of another shape.
    static CartQuote fromJson(models::JsonView reply);
};

struct CartRedemptionIssue;

struct CartState {
    std::vector<CartItem> items;
    std::optional<models::CustomerDto> selectedCustomer;
    QString notes;
    std::optional<std::string> saleAttemptKey;
    std::optional<CartQuote> quote;
    bool quoteStale = false;
    std::optional<models::MembershipTierDto> tier;
    std::optional<std::int64_t> tierCustomerId;

    std::optional<std::int64_t> customerId() const {
        return selectedCustomer ? std::optional(selectedCustomer->id) : std::nullopt;
    }
    // The tier counts only for the customer it was fetched for.
    std::optional<models::MembershipTierDto> applicableTier() const;
    bool tierKnown() const { return !selectedCustomer || tierCustomerId == selectedCustomer->id; }
    bool containsService(std::int64_t serviceId) const;
    bool containsProduct(std::int64_t productId) const;
    const CartItem* find(std::int64_t itemId) const;
    std::vector<CartRedemptionIssue> redemptionIssues() const;
    std::vector<CartRedemptionIssue> blockingRedemptionIssues() const;
};

using CartStatePtr = std::shared_ptr<const CartState>;
// The one shared empty cart.
const CartStatePtr& emptyCart();

struct CartDisplayGroup {
    CartItemKind kind = CartItemKind::service;
    QString label;
    Money unitPrice;
    std::optional<staff::StaffDto> staff;
    std::optional<CartService> service;
    std::optional<CartProduct> product;
    std::optional<CartPackage> package;
    std::vector<std::int64_t> itemIds;
    std::optional<std::int64_t> ticketLineId;
    std::optional<std::int64_t> redeemPackageId;
    bool fromTicket = false;
    std::optional<Money> total;
    std::optional<std::int64_t> ownerCustomerId;
    std::optional<std::int64_t> voucherId;
    std::optional<QString> voucherSerial;
    std::optional<QString> voucherName;
    bool hasUnansweredWrite = false;
    std::optional<QString> certificateSerial;
    std::optional<std::int64_t> addOnOfItemId;

    std::int64_t key() const { return itemIds.front(); }
    std::size_t count() const { return itemIds.size(); }
    Money groupTotal() const { return total ? *total : unitPrice.times(static_cast<std::int64_t>(count())); }
    bool isCartRedemption() const { return voucherId && !ticketLineId; }
};

std::string cartLineKey(const CartItem& item);
std::string cartProductGroupKey(const CartItem& item);
std::vector<CartDisplayGroup> groupCartItems(const std::vector<CartItem>& items);

// Whom the lines added to an open ticket may be for: that ticket's customer (no id) and its
// booking's guests, as the ticket was when it was loaded into the cart.
struct AppendLineOwners {
    std::vector<models::LineOwner> owners;
    std::int64_t ticketId = 0;
};
// The owners a row offers: none unless the cart adds to the very ticket the owners were read from.
std::vector<models::LineOwner> ownersForAppendedLines(std::optional<std::int64_t> appendTo,
                                                      const std::optional<AppendLineOwners>& owners);

// The quote request of a cart state (POST /api/checkout/quote).
nlohmann::ordered_json buildCartQuoteRequest(const CartState& state, std::optional<std::int64_t> appendToTicketId);

} // namespace glimmerpad::checkin
