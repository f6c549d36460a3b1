#pragma once

// The server's read model of a ticket: the ticket row with everything that hangs off it. Every read of
// a ticket (list, detail, receipt, reversal previews) goes through it. Hydration only reads; run inside
// a transaction it sees that transaction's state.

#include "core/database/app_database.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customer_notes_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/egift_returns_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/voucher_transactions_table.h"
#include "core/database/tables/vouchers_table.h"
#include "core/utils/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::network {

enum class CardBalanceKind { giftCard, sessions, value };
// "CardBalanceKind.giftCard" and so on.
std::string cardBalanceKindText(CardBalanceKind kind);

// One balance line printed under a receipt: what is left on a gift card or package card the ticket
// used or sold.
struct CardBalanceLine {
    std::optional<std::string> code;
    CardBalanceKind kind = CardBalanceKind::giftCard;
    std::optional<std::string> packageName;
    std::optional<std::int64_t> sessionsLeft;
    std::optional<std::int64_t> sessionsTotal;
    std::optional<Money> value;
    bool operator==(const CardBalanceLine&) const = default;
};

struct TicketEgiftReturn {
    std::int64_t amountCents = 0;
    bool cashPayable = false;
    std::optional<std::string> errorCode;
    std::int64_t id = 0;
    std::string source;
    std::string status;
};

// One e-gift deduction of a ticket with its returns.
struct TicketEgiftLeg {
    std::int64_t amountCents = 0;
    std::optional<std::int64_t> balanceAfterCents;
    bool cardStarted = false;
    std::int64_t deductionId = 0;
    std::optional<std::string> errorCode;
    std::string maskedRef;
    bool retryable = false;
    std::vector<TicketEgiftReturn> returns;
    std::string status;
};

struct AssignedStaff {
    db::StaffAssignment assignment;
    db::StaffData staff;
};

struct HydratedServiceLine {
    std::vector<AssignedStaff> assignments;
    std::optional<db::Customer> customer;
    std::optional<std::string> extraTimesJson;
    std::optional<db::DateTime> extrasStartAt;
    std::optional<std::string> packageName;
    std::optional<std::string> priceType;
    std::optional<std::string> serviceNameAlt;
    db::TicketService ticketService;
    std::optional<std::string> voucherCode;
    std::optional<std::string> voucherName;
    std::optional<Money> voucherRedemptionValue;
};

struct HydratedPackageLine {
    std::optional<db::ServicePackage> catalog;
    db::TicketPackage line;
    std::optional<std::string> sellerName;
};

struct HydratedVoucherLine {
    std::optional<db::ServicePackage> catalog;
    std::optional<db::Voucher> issued;
    db::TicketVoucher line;
    bool refunded = false;
    std::optional<std::string> sellerName;
};

struct RefundWithLines {
    std::vector<db::RefundLine> lines;
    db::Refund refund;
};

struct ExchangeWithLines {
    db::Exchange exchange;
    std::vector<db::ExchangeLine> lines;
};

struct LedgerRefund {
    Money amount;
    std::string kind;
};

struct HydratedTicket {
    std::vector<CardBalanceLine> cardBalances;
    std::vector<db::Customer> customers;
    std::vector<TicketEgiftLeg> egift;
    std::vector<ExchangeWithLines> exchanges; // only from the single-ticket read
    std::map<std::string, Money> giftCardPromoByCode;
    std::map<std::string, std::string> giftCardTypeByCode;
    std::vector<db::TicketGiftCard> giftCards;
    std::vector<Money> ledgerExchangeNets;
    std::vector<LedgerRefund> ledgerRefunds;
    std::optional<std::int64_t> mergedIntoOrderNumber;
    std::optional<std::int64_t> mergedIntoSessionNumber;
    std::map<std::int64_t, std::string> packageTypeByCardId;
    std::vector<HydratedPackageLine> packages;
    std::vector<db::Payment> payments;
    std::map<std::int64_t, std::optional<std::string>> productNameAltByProductId;
    std::vector<db::TicketProduct> products;
    std::vector<RefundWithLines> refunds; // only from the single-ticket read
    std::vector<ExchangeWithLines> replayExchanges;
    std::vector<RefundWithLines> replayRefunds;
    std::vector<HydratedServiceLine> services;
    // The place of the ticket's cash session on its business date (1, 2, ...) when that date had
    // more than one session: its number alone would repeat on the day.
    std::optional<std::int64_t> sessionNumber;
    db::Ticket ticket;
    std::vector<HydratedVoucherLine> vouchers;
};

// Many tickets in a fixed number of statements whatever their count: one query per table for the
// whole batch, grouped in memory. Same length and order as the input. `refunds` and `exchanges` stay
// empty (the replay lists are filled). A link to a missing customer is left out; a staff assignment
// whose staff row is missing fails the batch. `packageTypeByCardId` and `productNameAltByProductId`
// hold the entries of the ticket's own payments and products.
std::vector<HydratedTicket> hydrateTickets(db::AppDatabase& db, const std::vector<db::Ticket>& tickets);

// One ticket, for the detail, the receipt and the reversal previews: the batch read of one ticket with
// `refunds` and `exchanges` filled as well.
HydratedTicket hydrateTicket(db::AppDatabase& db, const db::Ticket& ticket);

// Gift certificate sale lines per ticket, in id order; tickets without any are absent.
std::map<std::int64_t, std::vector<HydratedVoucherLine>> loadTicketVouchers(db::AppDatabase& db,
                                                                            const std::vector<std::int64_t>& ticketIds);

// The certificates the service lines redeem, by id.
std::map<std::int64_t, db::Voucher> vouchersOfLines(db::AppDatabase& db, const std::vector<db::TicketService>& lines);

// Party guest index per line owner when the ticket's lines should be shown with their owners; none
// otherwise.
std::optional<std::map<std::int64_t, std::int64_t>>
lineOwnerGuestIndexes(db::AppDatabase& db, const db::Ticket& ticket,
                      const std::vector<std::optional<std::int64_t>>& lineOwnerIds);

// The payment method to show: a package payment from a value card reads "stored_value".
std::string displayMethod(const std::string& method, std::optional<std::int64_t> packageCardId,
                          const std::map<std::int64_t, std::string>& packageTypeByCardId);

// Balance lines per ticket: gift cards first (one per card, its latest balance), then package cards
// (deduplicated by what they print). Tickets without lines are absent.
std::map<std::int64_t, std::vector<CardBalanceLine>>
loadReceiptCardBalances(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds);

// The e-gift deductions of the tickets with their returns, in id order; tickets without are absent.
std::map<std::int64_t, std::vector<TicketEgiftLeg>> loadTicketEgifts(db::AppDatabase& db,
                                                                     const std::vector<std::int64_t>& ticketIds);

// The certificates among `voucherIds` that were refunded.
std::set<std::int64_t> refundedVoucherIds(db::AppDatabase& db, const std::vector<std::int64_t>& voucherIds);

// The customer of the ticket's first customer link; none without one.
std::optional<std::int64_t> primaryCustomerId(db::AppDatabase& db, std::int64_t ticketId);

// The active party guests of a party's main ticket; empty for a split guest ticket or a ticket
// without appointment.
std::set<std::int64_t> partyGuestCustomerIdsOf(db::AppDatabase& db, const db::Ticket& ticket);

// Whose card a redemption on a line must come from: the line's owner when allowed, else the fallback.
std::optional<std::int64_t> redemptionCardOwner(const std::set<std::int64_t>& allowed,
                                                std::optional<std::int64_t> lineOwner,
                                                std::optional<std::int64_t> fallback);

// "<column> IN (...)" over the values, bound as one JSON array so that a batch of any size is one
// statement with one parameter. `column` is always a name written in code.
db::Where inIds(std::string_view column, const std::vector<std::int64_t>& ids);

// The place of each session among the sessions of its business date, by opening (1, 2, ...), for the
// sessions whose date had more than one; a session alone on its date is absent.
std::map<std::int64_t, std::int64_t> sessionNumbersOnTheirDate(db::AppDatabase& db,
                                                               const std::vector<std::int64_t>& sessionIds);
db::Where inTexts(std::string_view column, const std::vector<std::string>& texts);

} // namespace glimmerpad::network
