#pragma once

// Gift certificates as ticket lines use them: the service that stages, issues and draws them, its
// refusal, the serial and definition rules, and what a ticket's certificate lines tell.

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/money.h"

namespace glimmerpad::db {
class AppDatabase;
struct ServicePackage;
class DateTime;
}

namespace glimmerpad::network {

// A gift certificate refused for a line: its status, code and, for "voucher_in_use", the ticket that
// already holds it.
class VoucherRefusal : public std::runtime_error {
public:
    VoucherRefusal(int status, std::string code, std::optional<std::int64_t> ticketId = std::nullopt,
                   std::optional<std::int64_t> orderNumber = std::nullopt)
        : std::runtime_error(code), status(status), code(std::move(code)), ticketId(ticketId),
          orderNumber(orderNumber) {}
    int status;
    std::string code;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> orderNumber;
};

// The gift certificates of the stored-value service, as ticket lines use them. Runs inside the
// caller's transaction.
class TicketVoucherService {
public:
    virtual ~TicketVoucherService() = default;
    // The certificate's id when the code may be redeemed on a new line of the service; throws
    // VoucherRefusal otherwise.
    virtual std::int64_t checkForNewLine(db::AppDatabase& db, const std::string& code, std::int64_t serviceId) = 0;
    // Stages the certificate on the line (price 0, the price before kept) with its audit row.
    virtual void stageOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                             const QDateTime& now, const std::string& code, std::int64_t ticketId) = 0;
    // For every position whose certificate serial already occurred earlier in the list: its refusal.
    virtual std::map<std::size_t, VoucherRefusal> repeatedSerials(const std::vector<nlohmann::json>& codes) = 0;
    // Gives back the certificate drawn for a line that is being removed ("redeem_reversal" in the
    // session).
    virtual void restoreRedeemedLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId,
                                     const QDateTime& now, std::int64_t sessionId, std::int64_t ticketId,
                                     std::int64_t lineId) = 0;
    // Takes a staged certificate off a line, the price before staging restored, with its audit row.
    virtual void clearOnLine(db::AppDatabase& db, std::optional<std::int64_t> actorStaffId, std::int64_t lineId,
                             const QDateTime& now) = 0;
    // At checkout, once each voucher line carries its tax: one "unused" certificate per line with its
    // "sale" entry. Throws VoucherRefusal (409) for a line that cannot be issued.
    virtual void issueInCheckout(db::AppDatabase& db, const db::DateTime& now, std::int64_t sessionId, bool taxExempt,
                                 std::int64_t ticketId) = 0;
    // At checkout: draws every certificate staged on the ticket's service lines. Answers each line's
    // value (the commission base of the line); throws VoucherRefusal (409).
    virtual std::map<std::int64_t, Money> drawInCheckout(db::AppDatabase& db, std::optional<std::int64_t> staffId,
                                                         const db::DateTime& now, std::int64_t sessionId,
                                                         std::int64_t ticketId) = 0;
};

// The canonical serial of a value sent as one: text folded by canonicalVoucherSerial, 1 to 32
// characters; none for anything else.
std::optional<std::string> normalizeVoucherCode(const nlohmann::json& value);
std::optional<std::string> normalizeVoucherCode(const std::optional<std::string>& value);

// A definition that may be sold as a certificate: marked one and of the certificate shape.
bool isVoucherEligibleDefinition(const db::ServicePackage& definition);

// How a ticket mixes certificate sales with other lines (rows of any status count). Without a
// certificate every flag is false.
struct CertificateTicketShape {
    bool hasCertificates = false;
    bool hasServices = false;
    bool hasProducts = false;
    bool hasGiftCards = false;
    bool hasPackages = false;
};
// The shape of the ticket, or the one it would have once a certificate is added.
CertificateTicketShape certificateTicketShape(db::AppDatabase& db, std::int64_t ticketId,
                                              bool addingCertificate = false);
// Why a checkout of that shape may not take what it asks: "voucher_sale_locked" for a tip without a
// service line, or a discount without a service or product line; "certificate_mixed_tax_exempt" for
// a tax exemption of certificates sold beside anything else. None when it may.
std::optional<std::string> certificateCheckoutRefusal(const CertificateTicketShape& shape, bool discountAsked,
                                                      bool taxExemptAsked, bool tipAsked);

// The ticket has at least one voucher line.
bool ticketHasVoucherLines(db::AppDatabase& db, std::int64_t ticketId);
// The ticket sells certificates and has neither service nor product lines (gift cards and packages
// do not matter).
bool ticketIsCertificateOnly(db::AppDatabase& db, std::int64_t ticketId);

// Whether a certificate is drawn for the line now: more "redeem" than "redeem_reversal" transactions.
bool voucherDrawnOnLine(db::AppDatabase& db, std::int64_t lineId);

} // namespace glimmerpad::network
