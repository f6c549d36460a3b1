#include "features/gift_cards/data/pending_gift_card_refund_store.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_logger.h"

#include <QCryptographicHash>
#include <QDebug>

#include <set>
#include <stdexcept>

namespace glimmerpad::gift_cards {

// A stored record that belongs to another card code.
struct CardCodeMismatch : std::runtime_error {
    CardCodeMismatch() : std::runtime_error("the pending refund belongs to another card code") {}
};

namespace {

using OJson = nlohmann::ordered_json;

const OJson& pendingMember(const OJson& o, const char* key) {
    const auto found = o.find(key);
    if (found == o.end())
        throw std::invalid_argument(std::string("pending gift card refund without ") + key);
    return *found;
}

std::optional<Money> pendingMoney(const OJson& value, const char* key) {
    if (!value.is_number())
        throw std::invalid_argument(std::string("pending gift card refund: ") + key + " is not a number");
    return Money::fromDollars(value.get<double>());
}

terminal::PendingRecordNames giftCardRefundNames() {
    return {kGiftCardPendingRefundPrefix, "gift card: pending refund", "pending_refund_unreadable", "giftCardId"};
}

} // namespace

OJson PendingGiftCardRefund::toJson() const {
    OJson o = OJson::object();
    o["idempotencyKey"] = idempotencyKey;
    o["cardReversal"] = cardReversal;
    o["purchaseAmount"] = purchaseAmount.dollars();
    o["savedAt"] = savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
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

PendingGiftCardRefund PendingGiftCardRefund::fromJson(const OJson& o) {
    if (!o.is_object())
        throw std::invalid_argument("pending gift card refund is not an object");
    PendingGiftCardRefund r;
    const OJson& key = pendingMember(o, "idempotencyKey");
    if (!key.is_string())
        throw std::invalid_argument("pending gift card refund: idempotencyKey is not a text");
    r.idempotencyKey = key.get<std::string>();
    const OJson& reversal = pendingMember(o, "cardReversal");
    if (!reversal.is_object())
        throw std::invalid_argument("pending gift card refund: cardReversal is not an object");
    r.cardReversal = reversal;
    const std::optional<Money> purchase = pendingMoney(pendingMember(o, "purchaseAmount"), "purchaseAmount");
    if (!purchase)
        throw std::invalid_argument("pending gift card refund: purchaseAmount out of range");
    r.purchaseAmount = *purchase;
    const OJson& saved = pendingMember(o, "savedAt");
    const QDateTime at = saved.is_string() ? QDateTime::fromString(QString::fromStdString(saved.get<std::string>()), Qt::ISODateWithMs)
                                           : QDateTime();
    if (!at.isValid())
        throw std::invalid_argument("pending gift card refund: savedAt does not parse");
    r.savedAt = at.toLocalTime();
    if (const auto s = o.find("staffId"); s != o.end() && !s->is_null()) {
        if (!s->is_number_integer())
            throw std::invalid_argument("pending gift card refund: staffId is not an integer");
        r.staffId = s->get<std::int64_t>();
    }
    const auto text = [&o](const char* name) -> std::optional<std::string> {
        const auto m = o.find(name);
        if (m == o.end() || m->is_null())
            return std::nullopt;
        if (!m->is_string())
            throw std::invalid_argument(std::string("pending gift card refund: ") + name + " is not a text");
        return m->get<std::string>();
    };
    r.lastRefusal = text("lastRefusal");
    r.cardCodeHash = text("cardCodeHash");
    if (!r.cardCodeHash)
        r.cardCodeHash = text("cardCode"); // an older record keeps the plain code
    if (const auto c = o.find("cashAmount"); c != o.end() && !c->is_null())
        r.cashAmount = pendingMoney(*c, "cashAmount");
    return r;
}

Money PendingGiftCardRefund::cardAmount() const {
    const auto amount = cardReversal.find("amount");
    if (amount != cardReversal.end() && amount->is_number())
        if (const std::optional<Money> m = Money::fromDollars(amount->get<double>()))
            return *m;
    return purchaseAmount;
}

Money PendingGiftCardRefund::cashBack() const {
    const Money back = cashAmount ? *cashAmount : Money::fromCents(purchaseAmount.cents() - cardAmount().cents());
    return back.cents() > 0 ? back : Money();
}

QString PendingGiftCardRefund::reference() const {
    const auto mon = cardReversal.find("merchantOrderNo");
    if (mon == cardReversal.end() || mon->is_null())
        return QString();
    return QString::fromStdString(mon->is_string() ? mon->get<std::string>() : mon->dump());
}

PendingGiftCardRefund PendingGiftCardRefund::withRefusal(std::string code) const {
    PendingGiftCardRefund copy = *this;
    copy.lastRefusal = std::move(code);
    return copy;
}

bool PendingGiftCardRefund::isForCode(const QString& code) const {
    if (!cardCodeHash)
        return true;
    return *cardCodeHash == giftCardCodeHash(code) || *cardCodeHash == code.toStdString();
}

std::string giftCardCodeHash(const QString& code) {
    return QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
}

std::optional<QString> giftCardCodesKey(const models::TicketWithDetails& ticket) {
    if (ticket.giftCards.empty())
        return std::nullopt;
    QStringList codes;
    for (const models::TicketGiftCardDto& card : ticket.giftCards)
        codes << card.code;
    return codes.join(u'\n');
}

PendingGiftCardRefundStore::PendingGiftCardRefundStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger,
                                                       std::function<void()> onChanged)
    : records_(prefs, giftCardRefundNames(), &PendingGiftCardRefund::fromJson,
               [](const PendingGiftCardRefund& r) { return r.toJson(); }, logger, std::move(onChanged)),
      logger_(std::move(logger)) {}

std::vector<std::int64_t> PendingGiftCardRefundStore::storedCardIds() const { return records_.storedIds(); }

void PendingGiftCardRefundStore::save(std::int64_t giftCardId, const PendingGiftCardRefund& record) {
    records_.save(giftCardId, record);
}

void PendingGiftCardRefundStore::clear(std::int64_t giftCardId) { records_.clear(giftCardId); }

std::optional<PendingGiftCardRefund> PendingGiftCardRefundStore::read(std::int64_t giftCardId, const QString& code) const {
    return records_.read(giftCardId, [&code](const PendingGiftCardRefund& r) {
        if (!r.isForCode(code))
            throw CardCodeMismatch();
    });
}

std::optional<PendingGiftCardRefund> PendingGiftCardRefundStore::peek(std::int64_t giftCardId) const {
    return records_.peek(giftCardId);
}

bool PendingGiftCardRefundStore::hasUnreadable(std::int64_t giftCardId, const QString& code) const {
    return records_.hasUnreadable(giftCardId, [&code](const PendingGiftCardRefund& r) {
        if (!r.isForCode(code))
            throw CardCodeMismatch();
    });
}

void PendingGiftCardRefundStore::reportDeadRecord(std::int64_t giftCardId) const {
    qDebug().noquote() << "[PendingGiftCardRefundStore] record for an unknown card";
    if (!logger_)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "gift card: pending refund record for an unknown card";
        OJson context = OJson::object();
        context["reason"] = "pending_refund_card_not_found";
        context["recordKey"] = records_.key(giftCardId);
        draft.context = std::move(context);
        logger_->reportError(std::move(draft));
    } catch (...) {
    }
}

QCoro::Task<bool> giftCardRefundPendingForCodes(std::shared_ptr<PendingGiftCardRefundStore> store,
                                                std::shared_ptr<GiftCardAdminRepository> repository, QString codesKey,
                                                std::chrono::milliseconds limit) {
    const QStringList lines = codesKey.split(u'\n');
    const std::set<QString> codes(lines.begin(), lines.end());
    std::vector<std::int64_t> toAsk;
    for (const std::int64_t id : store->storedCardIds()) {
        const std::optional<PendingGiftCardRefund> record = store->peek(id);
        if (!record || !record->cardCodeHash) {
            toAsk.push_back(id);
            continue;
        }
        for (const QString& code : codes)
            if (record->isForCode(code))
                co_return true;
    }
    for (const std::int64_t id : toAsk) {
        bool known = true;
        bool doubt = false;
        QString code;
        try {
            const GiftCardAdminDto card = co_await repository->getById(id, limit);
            code = card.code;
        } catch (const network::ApiError& e) {
            if (e.reply && e.reply->status == 404)
                known = false;
            else
                doubt = true;
        } catch (...) {
            doubt = true;
        }
        if (doubt)
            co_return true;
        if (!known) {
            store->reportDeadRecord(id);
            continue;
        }
        if (codes.contains(code))
            co_return true;
    }
    co_return false;
}

QCoro::Task<bool> giftCardRefundPendingForTicket(std::shared_ptr<PendingGiftCardRefundStore> store,
                                                 std::shared_ptr<GiftCardAdminRepository> repository,
                                                 models::TicketWithDetails ticket) {
    if (!store || store->storedCardIds().empty())
        co_return false;
    const std::optional<QString> key = giftCardCodesKey(ticket);
    if (!key)
        co_return false;
    const bool pending = co_await giftCardRefundPendingForCodes(store, repository, *key);
    co_return pending;
}

} // namespace glimmerpad::gift_cards
