#pragma once

// The device's record of a gift certificate refund whose card part the terminal has approved and
// the primary has not booked yet: one per certificate, in the device preferences, so that a crash,
// a restart or a refused booking never loses that money went back, and nobody refunds it twice.

#include "core/terminal/pending_record_prefs.h"
#include "core/utils/money.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::vouchers {

inline constexpr const char* kCertificatePendingRefundPrefix = "certificate_pending_refund_";

struct PendingCertificateRefund {
    std::int64_t voucherId = 0;
    std::int64_t ticketId = 0;    // the ticket that sold the certificate
    std::string idempotencyKey;   // of the refund attempt; also its card reversal hold's key
    nlohmann::ordered_json body = nlohmann::ordered_json::object();   // the commit body as sent
    QDateTime savedAt;
    std::optional<std::int64_t> staffId;
    std::optional<Money> cashAmount;
    std::optional<std::string> lastRefusal;

    nlohmann::ordered_json toJson() const;
    // Throws on a record this version does not read.
    static PendingCertificateRefund fromJson(const nlohmann::ordered_json& value);
    PendingCertificateRefund withRefusal(std::string code) const;
    // The card reversal's merchant order number; "" without one.
    QString reference() const;
};

class PendingCertificateRefundStore {
public:
    // `onChanged` runs after every save and clear, also after one that failed.
    PendingCertificateRefundStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                                  std::function<void()> onChanged);

    void save(const PendingCertificateRefund& record);
    void clear(std::int64_t voucherId);
    // Null when nothing is stored or the record does not read (or names another certificate): reported.
    std::optional<PendingCertificateRefund> read(std::int64_t voucherId) const;
    // As read, without the report.
    std::optional<PendingCertificateRefund> peek(std::int64_t voucherId) const;
    bool hasUnreadable(std::int64_t voucherId) const;
    // Every stored certificate id, readable or not.
    std::vector<std::int64_t> storedIds() const;
    // Whether a readable record names the ticket as its sale.
    bool pendingForTicket(std::int64_t ticketId) const;

private:
    terminal::PendingRecordPrefs<PendingCertificateRefund> records_;
};

} // namespace glimmerpad::vouchers
