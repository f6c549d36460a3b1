/*
 * Keeps card terminal operations as JSON text in the device preferences: one in-flight marker, one
 * list of parked sales and one pending batch close, each under its own key. A change to the parked
 * list loads the whole list through listForWrite, edits a copy and hands it to writeList, which
 * trims old history and replaces the stored text. Reads go through readList and turn damaged data
 * into "none" or a skipped entry plus a report, so bad text does not stop a caller. Entries are
 * either open or cleared; a cleared one stays as history but is passed over by lookups and by
 * edits that go by order number.
 */
#include "core/terminal/pending_sale_store.h"

#include "core/device/device_preferences.h"
#include "core/models/json_read.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

#include <QLoggingCategory>

#include <mutex>
#include <set>

Q_LOGGING_CATEGORY(lcTerminalStore, "glimmerpad.terminal.store")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;
using models::JsonDecodeError;

namespace {

// Stamps written onto a parked entry when it is closed by hand. A non-null clearedAt alone makes
// an entry history; clearedBy is stored beside it and plays no part in that decision.
constexpr const char* kClearedBy = "clearedBy";
constexpr const char* kClearedAt = "clearedAt";

// Converts to local time first, so a UTC and a local QDateTime of the same instant are stored as
// the same text.
std::string isoText(const QDateTime& at) { return models::formatIsoDateTime(at.toLocalTime()).toStdString(); }

// An optional text member: missing and null read as none, any other kind fails.
std::optional<std::string> optText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw JsonDecodeError(key, "must be text");
    }
    return it->get<std::string>();
}

// A JSON integer (12.0 is refused) that fits in 64 bits.
std::int64_t integer(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        throw JsonDecodeError(key, "is required");
    }
    if (!it->is_number_integer()) {
        throw JsonDecodeError(key, "must be an integer");
    }
    // The parser stores non-negative integers as unsigned, so a value above INT64_MAX would wrap
    // in the signed read below: 9223372036854775808 would come back as a negative amount or
    // ticket.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw JsonDecodeError(key, "is out of range");
    }
    return it->get<std::int64_t>();
}

// Counts nothing but a JSON true. A missing key, null, 1 or the text "true" reads as false without
// failing the record.
bool isTrue(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A bare text or number in the list cannot carry a stamp, so it counts as open;
// clearUnreadableParked wraps such an entry in an object for this reason.
bool isCleared(const Json& entry) {
    if (!entry.is_object()) {
        return false;
    }
    auto it = entry.find(kClearedAt);
    return it != entry.end() && !it->is_null();
}

// Looks at the order number alone, so an open entry that fails to decode as a sale, say for a
// missing amount, can still be replaced, removed or stamped. Cleared entries never match, which
// keeps history untouched when the same number is parked again.
bool matches(const Json& entry, const std::string& mon) {
    if (!entry.is_object() || isCleared(entry)) {
        return false;
    }
    auto it = entry.find("mon");
    return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == mon;
}

// Writes the debug line in every case and sends the event only when there is a logger. The error
// comes as an exception_ptr so that catch (...) blocks can pass on whatever was thrown, with its
// type name kept in the event context.
void report(const std::shared_ptr<obs::ObsLogger>& logger, const char* debugPrefix, const char* eventPrefix,
            const std::exception_ptr& error) {
    const std::string text = obs::failureText(error);
    qCDebug(lcTerminalStore).noquote() << QString::fromStdString(debugPrefix + text);
    if (!logger) {
        return;
    }
    obs::ObsEventDraft draft;
    draft.type = "card_terminal_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = eventPrefix + text;
    draft.context = Json{{"kind", obs::errorTypeName(error)}};
    draft.error = error;
    logger->reportError(std::move(draft));
}

// Texts of unreadable parked data already reported by any store in this run.
std::mutex& reportedMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hold reportedMutex() while touching this set. It is shared by all stores of the process because
// the list is decoded again on every call, and one bad entry would otherwise be reported each
// time.
std::set<std::string>& reportedUnreadable() {
    static std::set<std::string> texts;
    return texts;
}

} // namespace

// ---- PendingSale ----

Json PendingSale::toJson() const {
    // Keys keep their insertion order in ordered_json, so the order of these statements is the
    // order in the stored text. park() relies on reportedAt coming last.
    Json j = Json::object();
    j["mon"] = mon;
    j["ticketId"] = ticketId;
    j["amountCents"] = amountCents;
    j["kind"] = kind;
    if (origMon) {
        j["origMon"] = *origMon;
    }
    if (origTransNo) {
        j["origTransNo"] = *origTransNo;
    }
    if (reversalType) {
        j["reversalType"] = reversalTypeName(*reversalType);
    }
    if (terminalIp) {
        j["terminalIp"] = *terminalIp;
    }
    if (unconfirmed) {
        j["unconfirmed"] = true;
    }
    if (egift) {
        j["egift"] = true;
    }
    if (storeId) {
        j["storeId"] = *storeId;
    }
    if (reportedAt) {
        j["reportedAt"] = isoText(*reportedAt);
    }
    return j;
}

// Needs mon, ticketId and amountCents; a missing kind reads as a sale. Unknown keys are ignored,
// clearedAt among them, so a cleared sale would decode like an open one: callers filter with
// isCleared first.
PendingSale PendingSale::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw JsonDecodeError("", "must be an object");
    }
    PendingSale s;
    auto mon = value.find("mon");
    if (mon == value.end() || !mon->is_string()) {
        throw JsonDecodeError("mon", "must be text");
    }
    s.mon = mon->get<std::string>();
    s.ticketId = integer(value, "ticketId");
    s.amountCents = integer(value, "amountCents");
    s.kind = optText(value, "kind").value_or(kPendingKindSale);
    s.origMon = optText(value, "origMon");
    s.origTransNo = optText(value, "origTransNo");
    s.terminalIp = optText(value, "terminalIp");
    s.storeId = optText(value, "storeId");
    // A reversalType that is not text is left unset here, whereas the optional fields above reject
    // a wrong kind and fail the whole record.
    if (auto it = value.find("reversalType"); it != value.end() && it->is_string()) {
        s.reversalType = reversalTypeFromName(it->get_ref<const std::string&>());
    }
    s.unconfirmed = isTrue(value, "unconfirmed");
    s.egift = isTrue(value, "egift");
    if (auto it = value.find("reportedAt"); it != value.end() && it->is_string()) {
        s.reportedAt = models::parseIsoDateTime(it->get_ref<const std::string&>());
    }
    return s;
}

PendingSale PendingSale::fromJsonText(const std::string& text) { return fromJson(Json::parse(text)); }

// Report stamps are compared as instants in milliseconds, so the same moment in two time zones is
// equal. The has_value comparison must come first: it ensures that the other side has a stamp
// before it is dereferenced.
bool PendingSale::operator==(const PendingSale& o) const {
    return mon == o.mon && ticketId == o.ticketId && amountCents == o.amountCents && kind == o.kind &&
           origMon == o.origMon && origTransNo == o.origTransNo && reversalType == o.reversalType &&
           terminalIp == o.terminalIp && unconfirmed == o.unconfirmed && egift == o.egift && storeId == o.storeId &&
           reportedAt.has_value() == o.reportedAt.has_value() &&
           (!reportedAt || reportedAt->toMSecsSinceEpoch() == o.reportedAt->toMSecsSinceEpoch());
}

// ---- PendingSaleStore: the marker ----

PendingSaleStore::PendingSaleStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger)
    : prefs_(prefs), logger_(std::move(logger)) {}

// Calls report() directly, without the once-per-text check of the parked list, so an unreadable
// marker is reported at each read until it is replaced or cleared.
std::optional<PendingSale> PendingSaleStore::read() const {
    const auto text = prefs_.get(kPendingSaleKey);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    try {
        return PendingSale::fromJsonText(*text);
    } catch (...) {
        report(logger_, "[PendingSaleStore] read failed, treating as none: ",
               "PendingSaleStore.read failed, treating as none: ", std::current_exception());
        return std::nullopt;
    }
}

// There is one marker key, so this overwrites whatever operation was there; one that still matters
// has to be parked beforehand. Starting from a fresh PendingSale leaves unconfirmed false and
// reportedAt unset.
void PendingSaleStore::mark(std::int64_t amountCents, const std::string& kind, const std::string& merchantOrderNo,
                            const std::optional<std::string>& terminalIp, std::int64_t ticketId, bool egift,
                            const std::optional<std::string>& origMerchantOrderNo,
                            const std::optional<std::string>& origTransNo, std::optional<ReversalType> reversalType) {
    PendingSale sale;
    sale.mon = merchantOrderNo;
    sale.ticketId = ticketId;
    sale.amountCents = amountCents;
    sale.kind = kind;
    sale.origMon = origMerchantOrderNo;
    sale.origTransNo = origTransNo;
    sale.reversalType = reversalType;
    sale.terminalIp = terminalIp;
    sale.egift = egift;
    // Copied at this moment, so a later rememberStoreId does not change the store an existing
    // marker belongs to.
    sale.storeId = prefs_.get(kStoreIdKey);
    prefs_.set(kPendingSaleKey, sale.toJsonText());
}

void PendingSaleStore::clear() { prefs_.remove(kPendingSaleKey); }

// ---- PendingSaleStore: the parked list ----

void PendingSaleStore::reportUnreadable(const std::string& text, const std::exception_ptr& error) const {
    {
        // The lock covers the set alone and is released before report() runs, so logging does not
        // hold up other stores. insert() yields false for a text seen before, which ends the call.
        std::lock_guard lock(reportedMutex());
        if (!reportedUnreadable().insert(text).second) {
            return;
        }
    }
    report(logger_, "[PendingSaleStore] parked entry unreadable: ", "PendingSaleStore.parked entry unreadable: ",
           error);
}

// Absent, empty and unreadable text all give an empty list. unreadableText is what tells the last
// case apart, which matters to anyone about to write the list back.
Json PendingSaleStore::readList(std::optional<std::string>* unreadableText) const {
    const auto text = prefs_.get(kUnrecordedSalesKey);
    if (!text || text->empty()) {
        return Json::array();
    }
    try {
        Json list = Json::parse(*text);
        if (!list.is_array()) {
            // Thrown inside the try on purpose: valid JSON of the wrong shape takes the same path
            // as text that does not parse.
            throw JsonDecodeError(kUnrecordedSalesKey, "must be a list");
        }
        return list;
    } catch (...) {
        reportUnreadable(*text, std::current_exception());
        if (unreadableText) {
            *unreadableText = *text;
        }
        return Json::array();
    }
}

// Every edit of the list must start here and not from readList: that one returns an empty list for
// damaged text, and saving it would erase the text. A stored value of {oops becomes a list holding
// the single string "{oops", which counts as an open entry.
Json PendingSaleStore::listForWrite() const {
    std::optional<std::string> unreadable;
    Json list = readList(&unreadable);
    if (unreadable) {
        // Keep the unreadable text as an entry of its own rather than write over it: it may be
        // the only trace of money a terminal took, and a manager can clear it like any other.
        list.push_back(*unreadable);
    }
    return list;
}

// Drops the cleared entries nearest the front once there are more than kClearedKept; open entries
// are kept however many there are. With 53 cleared entries excess is 3, so the first three cleared
// ones are skipped and the other 50 stay in place. An empty result removes the key instead of
// storing "[]".
void PendingSaleStore::writeList(const Json& list) {
    std::size_t cleared = 0;
    for (const Json& entry : list) {
        cleared += isCleared(entry) ? 1 : 0;
    }
    // The counts are unsigned, so the comparison has to precede the subtraction: 10 - 50 would
    // wrap to a huge excess and drop all history.
    std::size_t excess = cleared > kClearedKept ? cleared - kClearedKept : 0;
    Json kept = Json::array();
    for (const Json& entry : list) {
        if (excess > 0 && isCleared(entry)) {
            --excess;
            continue;
        }
        kept.push_back(entry);
    }
    if (kept.empty()) {
        prefs_.remove(kUnrecordedSalesKey);
    } else {
        prefs_.set(kUnrecordedSalesKey, kept.dump());
    }
}

// Rebuilds the list without the open entries of this order number, remembering their store id and
// report stamp, then appends the new record. If several entries match, the last non-null value
// found is carried over.
void PendingSaleStore::park(const PendingSale& sale) {
    const Json old = listForWrite();
    Json list = Json::array();
    Json carriedStoreId;
    Json carriedReportedAt;
    for (const Json& entry : old) {
        if (matches(entry, sale.mon)) {
            if (auto it = entry.find("storeId"); it != entry.end() && !it->is_null()) {
                carriedStoreId = *it;
            }
            if (auto it = entry.find("reportedAt"); it != entry.end() && !it->is_null()) {
                carriedReportedAt = *it;
            }
            continue;
        }
        list.push_back(entry);
    }
    Json encoded = sale.toJson();
    // storeId precedes reportedAt in an encoded entry; re-append reportedAt to keep that order.
    Json reportedAt = encoded.contains("reportedAt") ? encoded["reportedAt"] : carriedReportedAt;
    encoded.erase("reportedAt");
    // The sale's own store id wins. The carried one fills a gap only, so parking again from a
    // record without an id does not lose which store it came from.
    if (!sale.storeId && !carriedStoreId.is_null()) {
        encoded["storeId"] = carriedStoreId;
    }
    if (!reportedAt.is_null()) {
        encoded["reportedAt"] = reportedAt;
    }
    // The end of the list means newest; saleRecordOf depends on this order, and a sale parked
    // again moves there.
    list.push_back(std::move(encoded));
    writeList(list);
}

void PendingSaleStore::unpark(const std::string& merchantOrderNo) {
    const Json old = listForWrite();
    Json list = Json::array();
    for (const Json& entry : old) {
        if (!matches(entry, merchantOrderNo)) {
            list.push_back(entry);
        }
    }
    writeList(list);
}

// Each entry is decoded in its own try, so one damaged entry does not hide the sales after it.
std::vector<PendingSale> PendingSaleStore::parked() const {
    std::vector<PendingSale> out;
    for (const Json& entry : readList()) {
        if (isCleared(entry)) {
            continue;
        }
        try {
            out.push_back(PendingSale::fromJson(entry));
        } catch (...) {
            reportUnreadable(entry.dump(), std::current_exception());
        }
    }
    return out;
}

std::vector<std::string> PendingSaleStore::unreadableParked() const {
    std::vector<std::string> out;
    for (const Json& entry : readList()) {
        if (isCleared(entry)) {
            continue;
        }
        try {
            (void)PendingSale::fromJson(entry);
        } catch (const std::exception&) {
            // This text serves as the entry's identity: clearUnreadableParked dumps each entry the
            // same way and compares, so both must use the same dump format.
            out.push_back(entry.dump());
        }
    }
    return out;
}

// Stamps entries where they stand instead of removing them, so they become history that writeList
// may later trim.
void PendingSaleStore::clearParked(const std::string& merchantOrderNo, const QDateTime& at, std::int64_t staffId) {
    Json list = listForWrite();
    for (Json& entry : list) {
        if (matches(entry, merchantOrderNo)) {
            entry[kClearedBy] = staffId;
            entry[kClearedAt] = isoText(at);
        }
    }
    writeList(list);
}

void PendingSaleStore::clearUnreadableParked(const std::string& entryText, const QDateTime& at,
                                             std::int64_t staffId) {
    Json list = listForWrite();
    for (Json& entry : list) {
        if (!isCleared(entry) && entry.dump() == entryText) {
            // Wraps the original value, since a bare string has no place for a stamp. The string
            // "abc" cleared by staff 7 becomes an object with unreadable "abc", clearedBy 7 and
            // the time; from then on isCleared is true for it. Identical open entries share one
            // text and are all wrapped.
            entry = Json{{"unreadable", entry}, {kClearedBy, staffId}, {kClearedAt, isoText(at)}};
        }
    }
    writeList(list);
}

// An earlier report stamp is overwritten with the new time. The false result tells the caller that
// no open entry was there to stamp, for instance because it had been unparked or cleared
// meanwhile.
bool PendingSaleStore::markParkedReported(const std::string& merchantOrderNo, const QDateTime& at) {
    Json list = listForWrite();
    bool found = false;
    for (Json& entry : list) {
        if (matches(entry, merchantOrderNo)) {
            entry["reportedAt"] = isoText(at);
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    writeList(list);
    return true;
}

// ---- PendingSaleStore: lookups ----

void PendingSaleStore::rememberStoreId(const std::optional<std::string>& storeId) {
    if (storeId && !storeId->empty()) {
        prefs_.set(kStoreIdKey, *storeId);
    } else {
        prefs_.remove(kStoreIdKey);
    }
}

// The marker is checked whatever its kind. Cleared entries do not count, because parked() leaves
// them out.
bool PendingSaleStore::isEgiftSale(const std::string& merchantOrderNo) const {
    if (auto marker = read(); marker && marker->mon == merchantOrderNo && marker->egift) {
        return true;
    }
    for (const PendingSale& sale : parked()) {
        if (sale.mon == merchantOrderNo && sale.egift) {
            return true;
        }
    }
    return false;
}

// The marker answers only when it is a sale; a reversal or payout on the same ticket falls through
// to the parked list. There, later entries overwrite earlier ones, so the last match is the
// newest. If a ticket has e-gift sale A parked first and plain sale B after it, the result is A,
// because an e-gift sale goes before a newer plain one.
std::optional<PendingSale> PendingSaleStore::saleRecordOf(std::int64_t ticketId) const {
    if (auto marker = read(); marker && marker->kind == kPendingKindSale && marker->ticketId == ticketId) {
        return marker;
    }
    std::optional<PendingSale> newest;
    std::optional<PendingSale> newestEgift;
    for (const PendingSale& sale : parked()) {
        if (sale.ticketId != ticketId) {
            continue;
        }
        newest = sale;
        if (sale.egift) {
            newestEgift = sale;
        }
    }
    return newestEgift ? newestEgift : newest;
}

// ---- PendingBatchCloseStore ----

std::optional<QDateTime> PendingBatchClose::cutoffTime() const { return models::parseIsoDateTime(cutoffAt); }

PendingBatchCloseStore::PendingBatchCloseStore(device::DevicePreferences& prefs,
                                               std::shared_ptr<obs::ObsLogger> logger)
    : prefs_(prefs), logger_(std::move(logger)) {}

// Unlike a sale record, missing values are written as explicit nulls; optText reads them back as
// none.
void PendingBatchCloseStore::mark(const std::optional<std::string>& batchNo, const QDateTime& cutoffAt,
                                  const std::optional<std::string>& terminalIp) {
    Json j = Json::object();
    j["cutoffAt"] = isoText(cutoffAt);
    j["batchNo"] = batchNo ? Json(*batchNo) : Json(nullptr);
    j["terminalIp"] = terminalIp ? Json(*terminalIp) : Json(nullptr);
    prefs_.set(kPendingBatchCloseKey, j.dump());
}

// Only the presence of a text cutoffAt is checked here, not its format. A close with a malformed
// date is still returned, and cutoffTime() then gives none, so callers must handle a pending close
// without a usable time.
std::optional<PendingBatchClose> PendingBatchCloseStore::read() const {
    const auto text = prefs_.get(kPendingBatchCloseKey);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    try {
        const Json j = Json::parse(*text);
        if (!j.is_object()) {
            throw JsonDecodeError("", "must be an object");
        }
        auto cutoff = j.find("cutoffAt");
        if (cutoff == j.end() || !cutoff->is_string()) {
            throw JsonDecodeError("cutoffAt", "must be text");
        }
        PendingBatchClose close;
        close.cutoffAt = cutoff->get<std::string>();
        close.batchNo = optText(j, "batchNo");
        close.terminalIp = optText(j, "terminalIp");
        return close;
    } catch (...) {
        report(logger_, "[PendingBatchCloseStore] read failed, treating as none: ",
               "PendingBatchCloseStore.read failed, treating as none: ", std::current_exception());
        return std::nullopt;
    }
}

void PendingBatchCloseStore::clear() { prefs_.remove(kPendingBatchCloseKey); }

// ---- providers ----

std::shared_ptr<PendingSaleStore> pendingSaleStoreProvider(device::DevicePreferences& prefs,
                                                           std::shared_ptr<obs::ObsLogger> logger) {
    // Builds a new store on each call; instances see the same data because it lives in the
    // preferences, not in the object.
    return std::make_shared<PendingSaleStore>(prefs, std::move(logger));
}

std::shared_ptr<PendingBatchCloseStore> pendingBatchCloseStoreProvider(device::DevicePreferences& prefs,
                                                                       std::shared_ptr<obs::ObsLogger> logger) {
    return std::make_shared<PendingBatchCloseStore>(prefs, std::move(logger));
}

} // namespace glimmerpad::terminal
