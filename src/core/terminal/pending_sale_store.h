#pragma once

// Device-local records of card terminal operations whose money may have moved while the primary
// has not recorded it yet. They live in the device preferences, never in the database, because
// they must survive exactly the failures in which the primary cannot be reached.

#include "core/terminal/payment_terminal.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerpad::device {
class DevicePreferences;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// Kinds of terminal operation a marker can stand for.
inline constexpr const char* kPendingKindSale = "sale";
inline constexpr const char* kPendingKindReversal = "reversal";
inline constexpr const char* kPendingKindRefundPayout = "refund_payout";

// Preference keys of the stores.
inline constexpr const char* kPendingSaleKey = "codepay_pending_sale";
inline constexpr const char* kUnrecordedSalesKey = "codepay_unrecorded_sales";
inline constexpr const char* kStoreIdKey = "codepay_store_id";
inline constexpr const char* kPendingBatchCloseKey = "codepay_pending_batch_close";

// One terminal operation: the in-flight marker of this device, or an entry of its parked list.
struct PendingSale {
    std::string mon;                          // merchant order number sent to the terminal
    std::int64_t ticketId = 0;
    std::int64_t amountCents = 0;
    std::string kind = kPendingKindSale;      // "sale", "reversal" or "refund_payout"
    std::optional<std::string> origMon;       // reversal: order number of the sale reversed
    std::optional<std::string> origTransNo;   // reversal: terminal transaction number of that sale
    std::optional<ReversalType> reversalType;
    std::optional<std::string> terminalIp;    // the addressed terminal that ran it, when there was one
    bool unconfirmed = false;                 // the outcome could not be confirmed
    bool egift = false;                       // the ticket also spends an e-gift card
    std::optional<std::string> storeId;       // store id remembered on this device when marked
    std::optional<QDateTime> reportedAt;      // handed to the primary's unbooked charge queue

    // Keys in a fixed order; optional keys only when they have a value, flags only when true.
    nlohmann::ordered_json toJson() const;
    std::string toJsonText() const { return toJson().dump(); }
    // Throws models::JsonDecodeError when the value is not a readable record.
    static PendingSale fromJson(const nlohmann::ordered_json& value);
    // Also throws nlohmann::json::parse_error when the text is not JSON.
    static PendingSale fromJsonText(const std::string& text);

    bool operator==(const PendingSale& other) const;
};

// The device's one in-flight terminal operation, its parked card sales that no ticket records yet,
// and the store id every new marker is stamped with. Holds no state of its own: every call reads
// the preferences anew, so two stores over the same preferences see the same data.
// Write failures of the preferences reach the caller.
class PendingSaleStore {
public:
    // At most this many cleared (history) entries stay in the parked list.
    static constexpr std::size_t kClearedKept = 50;

    explicit PendingSaleStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger = nullptr);

    // The in-flight marker; none when absent, empty or unreadable (an unreadable one is reported
    // and left in place until the next mark or clear).
    std::optional<PendingSale> read() const;
    // Replaces the marker with a new record (not unconfirmed) stamped with the remembered store id.
    // The last three arguments describe the sale a reversal undoes.
    void mark(std::int64_t amountCents, const std::string& kind, const std::string& merchantOrderNo,
              const std::optional<std::string>& terminalIp, std::int64_t ticketId, bool egift = false,
              const std::optional<std::string>& origMerchantOrderNo = std::nullopt,
              const std::optional<std::string>& origTransNo = std::nullopt,
              std::optional<ReversalType> reversalType = std::nullopt);
    void clear();

    // Parks the sale as the newest entry, replacing an open entry of the same order number (whose
    // store id and report stamp it keeps when the sale has none of its own).
    void park(const PendingSale& sale);
    // Removes the open entries of the order number; cleared history stays.
    void unpark(const std::string& merchantOrderNo);
    // The open entries that read as sales, oldest first; unreadable ones are skipped and reported once.
    std::vector<PendingSale> parked() const;
    // The JSON text of every open entry that does not read as a sale, in list order.
    std::vector<std::string> unreadableParked() const;
    // A manager's word that the open entries of the order number need no more attention.
    void clearParked(const std::string& merchantOrderNo, const QDateTime& at, std::int64_t staffId);
    // The same for an unreadable entry, named by its text as unreadableParked() gave it.
    void clearUnreadableParked(const std::string& entryText, const QDateTime& at, std::int64_t staffId);
    // Stamps the open entries of the order number as reported; false, writing nothing, when there are none.
    bool markParkedReported(const std::string& merchantOrderNo, const QDateTime& at);

    // A non-empty id is remembered for later markers; none or empty forgets it.
    void rememberStoreId(const std::optional<std::string>& storeId);

    // The marker or a parked sale with that order number is an e-gift sale.
    bool isEgiftSale(const std::string& merchantOrderNo) const;
    // The sale marker of the ticket, else its newest parked e-gift sale, else its newest parked sale.
    std::optional<PendingSale> saleRecordOf(std::int64_t ticketId) const;

private:
    nlohmann::ordered_json readList(std::optional<std::string>* unreadableText = nullptr) const;
    nlohmann::ordered_json listForWrite() const;
    void writeList(const nlohmann::ordered_json& list);
    void reportUnreadable(const std::string& text, const std::exception_ptr& error) const;

    device::DevicePreferences& prefs_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

// A batch close the terminal may have settled while the primary has not recorded it yet.
struct PendingBatchClose {
    std::string cutoffAt;                    // ISO 8601 local date-time the close was started
    std::optional<std::string> batchNo;
    std::optional<std::string> terminalIp;   // empty text for a terminal without an address

    // The cut-off as a time; none when the stored text is not an ISO 8601 date-time.
    std::optional<QDateTime> cutoffTime() const;
    bool operator==(const PendingBatchClose& other) const = default;
};

class PendingBatchCloseStore {
public:
    explicit PendingBatchCloseStore(device::DevicePreferences& prefs,
                                    std::shared_ptr<obs::ObsLogger> logger = nullptr);

    // Replaces any earlier pending close.
    void mark(const std::optional<std::string>& batchNo, const QDateTime& cutoffAt,
              const std::optional<std::string>& terminalIp);
    // None when absent, empty or unreadable (an unreadable one is reported).
    std::optional<PendingBatchClose> read() const;
    void clear();

private:
    device::DevicePreferences& prefs_;
    std::shared_ptr<obs::ObsLogger> logger_;
};

// The stores the application shares, over the device preferences and the event logger.
// The preferences must outlive the store.
std::shared_ptr<PendingSaleStore> pendingSaleStoreProvider(device::DevicePreferences& prefs,
                                                           std::shared_ptr<obs::ObsLogger> logger);
std::shared_ptr<PendingBatchCloseStore> pendingBatchCloseStoreProvider(device::DevicePreferences& prefs,
                                                                       std::shared_ptr<obs::ObsLogger> logger);

} // namespace glimmerpad::terminal
