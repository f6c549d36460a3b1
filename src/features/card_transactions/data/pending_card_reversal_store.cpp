/*
 * Turns pending card refunds into JSON records in the device preferences and back, with one stored
 * form per kind. Reading runs from the kind's PendingRecordPrefs through fromJson to that kind's
 * parser, which throws on a record it can't accept; the ownership check follows, and the id is
 * then set from the key. Saving goes the other way through toJson, so a member changed in one
 * direction has to be changed in the other. The stores built by over() share one revision counter,
 * raised through a single callback.
 */
#include "features/card_transactions/data/pending_card_reversal_store.h"

#include "core/models/json_read.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"

#include <QDebug>

#include <stdexcept>

namespace glimmerpad::card_transactions {

using Json = nlohmann::ordered_json;

namespace {

// Derives from std::invalid_argument, the type fromJson promises, so a caller can catch a bad
// record without knowing this local name.
struct PcrRefused : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// A stored certificate record that names another voucher than the key it is stored under.
struct PcrOtherVoucher : std::invalid_argument {
    PcrOtherVoucher() : std::invalid_argument("record of another certificate") {}
};

// Puts the member's name before the complaint: ("is missing", "ticketId") gives "pending card
// refund: ticketId is missing". Because it never returns, the helpers below can end in a call to
// it without a return value.
[[noreturn]] void pcrRefuse(const char* what, const char* key) {
    throw PcrRefused(std::string("pending card refund: ") + key + " " + what);
}

// A null counts as missing. The result refers into `o`, so it is valid just as long as that object
// lives unchanged.
const Json& pcrMember(const Json& o, const char* key) {
    const auto found = o.find(key);
    if (found == o.end() || found->is_null())
        pcrRefuse("is missing", key);
    return *found;
}

std::optional<std::int64_t> pcrOptInt(const Json& o, const char* key) {
    const auto found = o.find(key);
    if (found == o.end() || found->is_null())
        return std::nullopt;
    // A number with a fraction part is refused, not rounded: 12 passes, while 12.0 is parsed as a
    // floating-point value and throws.
    if (!found->is_number_integer())
        pcrRefuse("is not an integer", key);
    return found->get<std::int64_t>();
}

std::int64_t pcrInt(const Json& o, const char* key) {
    if (const std::optional<std::int64_t> value = pcrOptInt(o, key))
        return *value;
    pcrRefuse("is missing", key);
}

std::optional<std::string> pcrOptText(const Json& o, const char* key) {
    const auto found = o.find(key);
    if (found == o.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        pcrRefuse("is not a text", key);
    return found->get<std::string>();
}

// Refuses an absent, null or mistyped member, but an empty string passes.
std::string pcrText(const Json& o, const char* key) {
    if (std::optional<std::string> value = pcrOptText(o, key))
        return *value;
    pcrRefuse("is missing", key);
}

// Returns a copy, so the record keeps its body after the parsed value is gone. An empty object
// passes.
Json pcrObject(const Json& o, const char* key) {
    const Json& value = pcrMember(o, key);
    if (!value.is_object())
        pcrRefuse("is not an object", key);
    return value;
}

// Dollars as cents; none when out of range.
std::optional<Money> pcrMoney(const Json& value, const char* key) {
    // Both 25 and 25.5 pass. A wrong type throws here, but an amount out of range comes back as
    // none, so that each caller chooses: a certificate's cash and a gift card's purchase refuse
    // the record, while a gift card's cash leg just stays empty.
    if (!value.is_number())
        pcrRefuse("is not a number", key);
    return Money::fromDollars(value.get<double>());
}

QDateTime pcrSavedAt(const Json& o) {
    const std::optional<QDateTime> at = models::parseIsoDateTime(pcrText(o, "savedAt"));
    if (!at || !at->isValid())
        pcrRefuse("does not parse", "savedAt");
    // Changes the time zone the value is shown in, not the instant; pcrStamp turns it back to UTC
    // when the record is saved.
    return at->toLocalTime();
}

// UTC with milliseconds, so the stored text doesn't depend on the device's time zone: 14:30 at
// UTC-5 is written as 19:30:00.000Z.
std::string pcrStamp(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

// The version must be the integer 1. An absent "v", the text "1" and 1.0 are all refused with the
// caller's message.
void pcrVersionOne(const Json& o, const char* unsupported) {
    const auto v = o.find("v");
    if (v == o.end() || !v->is_number_integer() || v->get<std::int64_t>() != 1)
        throw PcrRefused(unsupported);
}

PendingCardRefund pcrPackage(const Json& o) {
    pcrVersionOne(o, "unsupported pending package record");
    const std::optional<std::string> operation = pcrOptText(o, "kind");
    // An absent "kind" is an empty optional, which differs from both texts and is refused too, so
    // the dereference below always has a value.
    if (operation != "refund" && operation != "void")
        throw PcrRefused("unsupported pending package record");
    PendingCardRefund r;
    r.kind = CardRefundKind::package;
    r.operation = *operation;
    r.idempotencyKey = pcrText(o, "idempotencyKey");
    // Optional here, unlike a certificate's, and the id isn't read at all: it stays 0 until
    // parse() sets it from the key.
    r.ticketId = pcrOptInt(o, "ticketId");
    r.body = pcrObject(o, "body");
    r.savedAt = pcrSavedAt(o);
    r.staffId = pcrOptInt(o, "staffId");
    r.lastRefusal = pcrOptText(o, "lastRefusal");
    return r;
}

PendingCardRefund pcrCertificate(const Json& o) {
    pcrVersionOne(o, "unsupported pending certificate record");
    PendingCardRefund r;
    r.kind = CardRefundKind::certificate;
    // Taken from the record itself, so that pcrBelonging can compare it with the id in the key.
    r.id = pcrInt(o, "voucherId");
    r.ticketId = pcrInt(o, "ticketId");
    r.idempotencyKey = pcrText(o, "idempotencyKey");
    r.body = pcrObject(o, "body");
    r.savedAt = pcrSavedAt(o);
    r.staffId = pcrOptInt(o, "staffId");
    if (const auto cash = o.find("cashAmount"); cash != o.end() && !cash->is_null()) {
        r.cashAmount = pcrMoney(*cash, "cashAmount");
        if (!r.cashAmount)
            pcrRefuse("is out of range", "cashAmount");
    }
    r.lastRefusal = pcrOptText(o, "lastRefusal");
    return r;
}

// This form has no "v" member, and toJson writes none, so there is no version to test.
PendingCardRefund pcrGiftCard(const Json& o) {
    PendingCardRefund r;
    r.kind = CardRefundKind::giftCard;
    r.idempotencyKey = pcrText(o, "idempotencyKey");
    r.body = Json::object();
    // The record stores the reversal without the rest of the booking body. Wrapping it again puts
    // it where cardReversal(), cardAmount() and reference() look for it in every kind.
    r.body["cardReversal"] = pcrObject(o, "cardReversal");
    const std::optional<Money> purchase = pcrMoney(pcrMember(o, "purchaseAmount"), "purchaseAmount");
    if (!purchase)
        pcrRefuse("is out of range", "purchaseAmount");
    r.purchaseAmount = *purchase;
    r.savedAt = pcrSavedAt(o);
    r.staffId = pcrOptInt(o, "staffId");
    r.lastRefusal = pcrOptText(o, "lastRefusal");
    r.cardCodeHash = pcrOptText(o, "cardCodeHash");
    // When both members are there, "cardCodeHash" wins.
    if (!r.cardCodeHash)
        r.cardCodeHash = pcrOptText(o, "cardCode"); // an older record keeps the plain code
    if (const auto cash = o.find("cashAmount"); cash != o.end() && !cash->is_null())
        r.cashAmount = pcrMoney(*cash, "cashAmount");
    return r;
}

// The prefixes are part of the keys already stored on devices, so a changed prefix would no longer
// find the old records. With no default in the switch, the compiler can warn about a new kind that
// has no case; until it gets one, it would share the gift card's names.
terminal::PendingRecordNames pcrNames(CardRefundKind kind) {
    switch (kind) {
    case CardRefundKind::package:
        return {"package_pending_reversal_", "package: pending reversal", "pending_package_reversal_unreadable",
                "customerPackageId"};
    case CardRefundKind::certificate:
        return {"certificate_pending_refund_", "certificate: pending refund", "pending_certificate_refund_unreadable",
                "voucherId"};
    case CardRefundKind::giftCard:
        break;
    }
    return {"gift_card_pending_refund_", "gift card: pending refund", "pending_refund_unreadable", "giftCardId"};
}

// The same `kind` picks both the key names and the parser, and the parser's lambda keeps its own
// copy of it, since it runs long after this call has returned.
terminal::PendingRecordPrefs<PendingCardRefund> pcrRecords(device::DevicePreferences& prefs, CardRefundKind kind,
                                                          const std::shared_ptr<obs::ObsLogger>& logger,
                                                          const std::function<void()>& onChanged) {
    return terminal::PendingRecordPrefs<PendingCardRefund>(
        prefs, pcrNames(kind), [kind](const Json& v) { return PendingCardRefund::fromJson(kind, v); },
        [](const PendingCardRefund& r) { return r.toJson(); }, logger, onChanged);
}

} // namespace

QString cardReversalReference(const Json& body) {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return QString();
    const auto mon = reversal->find("merchantOrderNo");
    if (mon == reversal->end() || mon->is_null())
        return QString();
    // A number such as 1234 is written out as "1234". Text is taken separately because dump()
    // would put quotation marks around it.
    return QString::fromStdString(mon->is_string() ? mon->get<std::string>() : mon->dump());
}

// Works on any booking body and answers none instead of throwing when the shape is wrong. An
// amount stored as text, such as "25.00", also gives none.
std::optional<Money> cardReversalAmount(const Json& body) {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return std::nullopt;
    const auto amount = reversal->find("amount");
    if (amount == reversal->end() || !amount->is_number())
        return std::nullopt;
    return Money::fromDollars(amount->get<double>());
}

Json PendingCardRefund::cardReversal() const {
    const auto reversal = body.find("cardReversal");
    return reversal != body.end() && reversal->is_object() ? *reversal : Json::object();
}

std::optional<Money> PendingCardRefund::cardAmount() const { return cardReversalAmount(body); }

QString PendingCardRefund::reference() const { return cardReversalReference(body); }

// Leaves this record as it is. The copy has the same kind and id, so saving it goes to the same
// key; nothing is stored until the caller does that.
PendingCardRefund PendingCardRefund::withRefusal(std::string code) const {
    PendingCardRefund copy = *this;
    copy.lastRefusal = std::move(code);
    return copy;
}

// Mirrors the three parsers. Empty optionals are left out instead of being written as null, and
// the id is written just for a certificate, as the other kinds get theirs from the key.
Json PendingCardRefund::toJson() const {
    Json o = Json::object();
    switch (kind) {
    case CardRefundKind::package:
        o["v"] = 1;
        o["kind"] = operation;
        o["idempotencyKey"] = idempotencyKey;
        if (ticketId)
            o["ticketId"] = *ticketId;
        o["body"] = body;
        o["savedAt"] = pcrStamp(savedAt);
        if (staffId)
            o["staffId"] = *staffId;
        if (lastRefusal)
            o["lastRefusal"] = *lastRefusal;
        return o;
    case CardRefundKind::certificate:
        o["v"] = 1;
        o["voucherId"] = id;
        // pcrCertificate requires an integer here, so leaving the member out would make the record
        // unreadable. A record without a ticket therefore reads back with ticket 0, not with none.
        o["ticketId"] = ticketId.value_or(0);
        o["idempotencyKey"] = idempotencyKey;
        o["body"] = body;
        o["savedAt"] = pcrStamp(savedAt);
        if (staffId)
            o["staffId"] = *staffId;
        if (cashAmount)
            o["cashAmount"] = cashAmount->dollars();
        if (lastRefusal)
            o["lastRefusal"] = *lastRefusal;
        return o;
    case CardRefundKind::giftCard:
        break;
    }
    o["idempotencyKey"] = idempotencyKey;
    // Keeps this one member, so anything else in the body is gone after a save and a read. Without
    // a reversal an empty object is written, which pcrObject accepts.
    o["cardReversal"] = cardReversal();
    o["purchaseAmount"] = purchaseAmount.dollars();
    o["savedAt"] = pcrStamp(savedAt);
    if (staffId)
        o["staffId"] = *staffId;
    if (lastRefusal)
        o["lastRefusal"] = *lastRefusal;
    if (cardCodeHash)
        o["cardCodeHash"] = *cardCodeHash;
    if (cashAmount)
        o["cashAmount"] = cashAmount->dollars();
    return o;
}

PendingCardRefund PendingCardRefund::fromJson(CardRefundKind kind, const Json& value) {
    // Tested before the switch so that the parsers can look up members without each checking the
    // shape first.
    if (!value.is_object())
        throw PcrRefused("pending card refund is not an object");
    switch (kind) {
    case CardRefundKind::package:
        return pcrPackage(value);
    case CardRefundKind::certificate:
        return pcrCertificate(value);
    case CardRefundKind::giftCard:
        break;
    }
    return pcrGiftCard(value);
}

// The order of the three entries must follow the enumerators of CardRefundKind, because records()
// uses the kind as the index. `logger` is copied, not moved, into logger_, as the entries after it
// still need it.
PendingCardRefundStore::PendingCardRefundStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                                               std::function<void()> onChanged)
    : logger_(logger), records_{pcrRecords(prefs, CardRefundKind::package, logger, onChanged),
                                pcrRecords(prefs, CardRefundKind::certificate, logger, onChanged),
                                pcrRecords(prefs, CardRefundKind::giftCard, logger, onChanged)} {}

// package is 0, certificate 1 and giftCard 2. A further kind needs a larger array and its own
// entry in the constructor.
const terminal::PendingRecordPrefs<PendingCardRefund>& PendingCardRefundStore::records(CardRefundKind kind) const {
    return records_[static_cast<std::size_t>(kind)];
}

terminal::PendingRecordPrefs<PendingCardRefund>& PendingCardRefundStore::records(CardRefundKind kind) {
    return records_[static_cast<std::size_t>(kind)];
}

// The caller must have set the id: it defaults to 0, and a record left so would be filed under
// that id.
void PendingCardRefundStore::save(const PendingCardRefund& record) { records(record.kind).save(record.id, record); }

void PendingCardRefundStore::clear(CardRefundKind kind, std::int64_t id) { records(kind).clear(id); }

namespace {
// The caller's check, after a certificate's own: its record names the voucher of its key.
PendingCardRefundStore::Check pcrBelonging(CardRefundKind kind, std::int64_t id, const PendingCardRefundStore::Check& belongs) {
    // Captures by value, so the check stays usable after the arguments are gone.
    return [kind, id, belongs](const PendingCardRefund& r) {
        // Certificates alone can be compared, as the other kinds still have id 0 at this point. A
        // record naming voucher 12 under the key of voucher 15 is refused before the caller's
        // check sees it.
        if (kind == CardRefundKind::certificate && r.id != id)
            throw PcrOtherVoucher();
        // The check is optional, and calling an empty std::function would throw.
        if (belongs)
            belongs(r);
    };
}
} // namespace

std::optional<PendingCardRefund> PendingCardRefundStore::parse(CardRefundKind kind, std::int64_t id, const Check& belongs,
                                                               bool report) const {
    const Check check = pcrBelonging(kind, id, belongs);
    std::optional<PendingCardRefund> record = report ? records(kind).read(id, check) : records(kind).peek(id, check);
    // Runs after the check, so a caller's check on a package or gift card must not rely on r.id;
    // the caller already knows the id it asked for.
    if (record)
        record->id = id;
    return record;
}

std::optional<PendingCardRefund> PendingCardRefundStore::read(CardRefundKind kind, std::int64_t id, const Check& belongs) const {
    return parse(kind, id, belongs, true);
}

std::optional<PendingCardRefund> PendingCardRefundStore::peek(CardRefundKind kind, std::int64_t id, const Check& belongs) const {
    return parse(kind, id, belongs, false);
}

bool PendingCardRefundStore::hasUnreadable(CardRefundKind kind, std::int64_t id, const Check& belongs) const {
    // Passes the same combined check as parse(), so both judge a record by the same rule.
    return records(kind).hasUnreadable(id, pcrBelonging(kind, id, belongs));
}

std::vector<std::int64_t> PendingCardRefundStore::storedIds(CardRefundKind kind) const { return records(kind).storedIds(); }

// Goes through the stored ids until one matches, with peek() so that repeated lookups file no
// reports. A record without a ticket equals no number. Gift card records never carry a ticket, so
// that kind always answers false.
bool PendingCardRefundStore::pendingForTicket(CardRefundKind kind, std::int64_t ticketId) const {
    for (const std::int64_t id : storedIds(kind))
        if (const std::optional<PendingCardRefund> record = peek(kind, id); record && record->ticketId == ticketId)
            return true;
    return false;
}

std::string PendingCardRefundStore::key(CardRefundKind kind, std::int64_t id) const { return records(kind).key(id); }

void PendingCardRefundStore::reportUnknownSubject(CardRefundKind kind, std::int64_t id, const std::string& reason,
                                                  const std::string& message) const {
    // Comes before the logger test, so the message is written even when the store has no logger.
    qDebug().noquote() << "[PendingCardRefundStore]" << QString::fromStdString(message);
    if (!logger_)
        return;
    // A report must not break the caller's work, so whatever is thrown while it is built or sent,
    // key() included, is dropped.
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = message;
        draft.context["reason"] = reason;
        draft.context["recordKey"] = key(kind, id);
        logger_->reportError(std::move(draft));
    } catch (...) {
    }
}

PendingCardReversalStores PendingCardReversalStores::over(device::DevicePreferences& prefs,
                                                          std::shared_ptr<obs::ObsLogger> logger) {
    PendingCardReversalStores stores;
    stores.revision = std::make_shared<PendingCardReversalRevision>();
    // The stores hold the callback, and a weak pointer keeps them from prolonging the counter's
    // life. Once the counter is gone, raise does nothing.
    const std::weak_ptr<PendingCardReversalRevision> counter = stores.revision;
    const auto raise = [counter] {
        if (const auto revision = counter.lock())
            revision->raise();
    };
    stores.refundPayouts = std::make_shared<PendingRefundPayoutStore>(prefs, logger);
    // This store takes its callback after construction, the other through its constructor; both
    // need it before the bundle is handed out, or a change would go uncounted.
    stores.refundPayouts->onChanged = raise;
    stores.cardRefunds = std::make_shared<PendingCardRefundStore>(prefs, logger, raise);
    return stores;
}

// A bundle not built by over() can hold null stores; this lookup and the next then answer false.
bool PendingCardReversalStores::refundPayoutPendingForTicket(std::int64_t ticketId) const {
    return refundPayouts && refundPayouts->exists(ticketId);
}

bool PendingCardReversalStores::packageReversalPendingForTicket(std::int64_t ticketId) const {
    return cardRefunds && cardRefunds->pendingForTicket(CardRefundKind::package, ticketId);
}

} // namespace glimmerpad::card_transactions
