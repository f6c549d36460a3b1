#pragma once

// Gift certificates as ticket lines use them: the service that stages and draws them, its refusal,
// and whether a line has one drawn.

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

namespace glimmerpad::db {
class AppDatabase;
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
    // Throws VoucherRefusal unless the code may be redeemed on a new line of the service.
    virtual void checkForNewLine(db::AppDatabase& db, const std::string& code, std::int64_t serviceId) = 0;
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
};

// Whether a certificate is drawn for the line now: more "redeem" than "redeem_reversal" transactions.
bool voucherDrawnOnLine(db::AppDatabase& db, std::int64_t lineId);

// Stands in while the store has no certificate service: every code is refused with
// 409 "voucher_service_unavailable".
std::shared_ptr<TicketVoucherService> unavailableVoucherService();

} // namespace glimmerpad::network
