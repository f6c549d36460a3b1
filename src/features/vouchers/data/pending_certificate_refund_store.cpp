/*
 * Converts a pending certificate refund to and from its stored JSON and keeps one record per
 * voucher id through records_. Reading is strict: a missing required member, a wrong type or
 * another format number throws, so a half-understood refund is never returned. Each lookup by id
 * also passes a check that the record names the id it was asked for. Lookup by ticket has no key
 * of its own and goes through the stored ids.
 */
#include "features/vouchers/data/pending_certificate_refund_store.h"

#include "core/models/json_read.h"

#include <stdexcept>

namespace glimmerpad::vouchers {

namespace {

using OJson = nlohmann::ordered_json;

// A stored record that names another certificate than the key it is stored under.
struct OtherCertificateRecord : std::invalid_argument {
    OtherCertificateRecord() : std::invalid_argument("record of another certificate") {}
};

// The reference points into `o` and is valid only as long as that object is. A member that is
// present but null is returned as it is, and the caller's type check refuses it.
const OJson& certificateRecordMember(const OJson& o, const char* key) {
    const auto found = o.find(key);
    if (found == o.end())
        throw std::invalid_argument(std::string("pending certificate refund without ") + key);
    return *found;
}

// Takes only JSON integers: 12 passes, while 12.0 and "12" throw instead of being rounded or
// parsed into an id.
std::int64_t certificateRecordInteger(const OJson& o, const char* key) {
    const OJson& v = certificateRecordMember(o, key);
    if (!v.is_number_integer())
        throw std::invalid_argument(std::string("pending certificate refund: ") + key + " is not an integer");
    return v.get<std::int64_t>();
}

terminal::PendingRecordNames certificateRefundNames() {
    return {kCertificatePendingRefundPrefix, "certificate: pending refund", "pending_certificate_refund_unreadable",
            "voucherId"};
}

} // namespace

// The member names and the format number must match what fromJson() reads. Optional members are
// left out when unset, and fromJson() reads absent and null alike.
OJson PendingCertificateRefund::toJson() const {
    OJson o = OJson::object();
    o["v"] = 1;
    o["voucherId"] = voucherId;
    o["ticketId"] = ticketId;
    o["idempotencyKey"] = idempotencyKey;
    // The ordered JSON type keeps the body's members in their given order through storing and
    // reading back.
    o["body"] = body;
    // Stored in UTC so that a later change of the device's time zone does not move the moment:
    // 14:05:30.250 in a zone two hours ahead is written as 12:05:30.250Z, and fromJson() turns it
    // back into local time.
    o["savedAt"] = savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (staffId)
        o["staffId"] = *staffId;
    if (cashAmount)
        o["cashAmount"] = cashAmount->dollars();
    if (lastRefusal)
        o["lastRefusal"] = *lastRefusal;
    return o;
}

PendingCertificateRefund PendingCertificateRefund::fromJson(const OJson& o) {
    if (!o.is_object())
        throw std::invalid_argument("pending certificate refund is not an object");
    const auto v = o.find("v");
    // A record without a format number, or with any other than the integer 1, is refused before
    // its members are looked at.
    if (v == o.end() || !v->is_number_integer() || v->get<std::int64_t>() != 1)
        throw std::invalid_argument("unsupported pending certificate record");
    PendingCertificateRefund r;
    r.voucherId = certificateRecordInteger(o, "voucherId");
    r.ticketId = certificateRecordInteger(o, "ticketId");
    const OJson& key = certificateRecordMember(o, "idempotencyKey");
    if (!key.is_string())
        throw std::invalid_argument("pending certificate refund: idempotencyKey is not a text");
    r.idempotencyKey = key.get<std::string>();
    const OJson& body = certificateRecordMember(o, "body");
    if (!body.is_object())
        throw std::invalid_argument("pending certificate refund: body is not an object");
    r.body = body;
    const OJson& saved = certificateRecordMember(o, "savedAt");
    // A savedAt that is not a text takes the same path as one that does not parse, so both end in
    // the exception below.
    const std::optional<QDateTime> at =
        saved.is_string() ? models::parseIsoDateTime(saved.get<std::string>()) : std::nullopt;
    if (!at || !at->isValid())
        throw std::invalid_argument("pending certificate refund: savedAt does not parse");
    r.savedAt = at->toLocalTime();
    // Absent or null leaves the optional empty, but a value of the wrong type refuses the whole
    // record rather than dropping the member quietly.
    if (const auto s = o.find("staffId"); s != o.end() && !s->is_null()) {
        if (!s->is_number_integer())
            throw std::invalid_argument("pending certificate refund: staffId is not an integer");
        r.staffId = s->get<std::int64_t>();
    }
    if (const auto c = o.find("cashAmount"); c != o.end() && !c->is_null()) {
        if (!c->is_number())
            throw std::invalid_argument("pending certificate refund: cashAmount is not a number");
        // Whole and fractional numbers are both accepted, such as 12 and 12.5. An amount Money
        // cannot take comes back empty and refuses the record.
        r.cashAmount = Money::fromDollars(c->get<double>());
        if (!r.cashAmount)
            throw std::invalid_argument("pending certificate refund: cashAmount out of range");
    }
    if (const auto l = o.find("lastRefusal"); l != o.end() && !l->is_null()) {
        if (!l->is_string())
            throw std::invalid_argument("pending certificate refund: lastRefusal is not a text");
        r.lastRefusal = l->get<std::string>();
    }
    return r;
}

// Changes only the returned copy; the refusal reaches the device once the caller passes that copy
// to save().
PendingCertificateRefund PendingCertificateRefund::withRefusal(std::string code) const {
    PendingCertificateRefund copy = *this;
    copy.lastRefusal = std::move(code);
    return copy;
}

// Each level is tested because fromJson() checks only that the body is an object, not what is in
// it.
QString PendingCertificateRefund::reference() const {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return QString();
    const auto mon = reversal->find("merchantOrderNo");
    if (mon == reversal->end() || mon->is_null())
        return QString();
    // dump() would put quotes around a text, so it serves only the other types: the number 1234
    // becomes "1234".
    return QString::fromStdString(mon->is_string() ? mon->get<std::string>() : mon->dump());
}

PendingCertificateRefundStore::PendingCertificateRefundStore(device::DevicePreferences& prefs,
                                                             std::shared_ptr<obs::ObsLogger> logger,
                                                             std::function<void()> onChanged)
    : records_(prefs, certificateRefundNames(), &PendingCertificateRefund::fromJson,
               [](const PendingCertificateRefund& r) { return r.toJson(); }, std::move(logger), std::move(onChanged)) {}

// The key comes from the record itself, so what is saved here agrees with the check that reading
// applies.
void PendingCertificateRefundStore::save(const PendingCertificateRefund& record) {
    records_.save(record.voucherId, record);
}

void PendingCertificateRefundStore::clear(std::int64_t voucherId) { records_.clear(voucherId); }

namespace {
// Throws instead of returning a verdict, the same way fromJson() refuses a record. The id is
// captured by value because the check is called after this function has returned. A record naming
// certificate 7 but stored under 8 fails when 8 is asked for.
terminal::PendingRecordPrefs<PendingCertificateRefund>::Check forCertificate(std::int64_t voucherId) {
    return [voucherId](const PendingCertificateRefund& r) {
        if (r.voucherId != voucherId)
            throw OtherCertificateRecord();
    };
}
} // namespace

std::optional<PendingCertificateRefund> PendingCertificateRefundStore::read(std::int64_t voucherId) const {
    return records_.read(voucherId, forCertificate(voucherId));
}

std::optional<PendingCertificateRefund> PendingCertificateRefundStore::peek(std::int64_t voucherId) const {
    return records_.peek(voucherId, forCertificate(voucherId));
}

// Uses the same check as read() and peek(), so a record naming another certificate counts as
// unreadable here too.
bool PendingCertificateRefundStore::hasUnreadable(std::int64_t voucherId) const {
    return records_.hasUnreadable(voucherId, forCertificate(voucherId));
}

std::vector<std::int64_t> PendingCertificateRefundStore::storedIds() const { return records_.storedIds(); }

// Records are keyed by certificate, so finding a ticket means going through them all. peek() keeps
// this search from reporting unreadable records; they are passed over, so false says only that no
// readable record names the ticket.
bool PendingCertificateRefundStore::pendingForTicket(std::int64_t ticketId) const {
    for (const std::int64_t id : storedIds())
        if (const std::optional<PendingCertificateRefund> r = peek(id); r && r->ticketId == ticketId)
            return true;
    return false;
}

} // namespace glimmerpad::vouchers
