/*
 * Keeps the state of one gift card's detail screen and runs its actions: refunding the purchase,
 * finishing a waiting refund payout, switching the card on or off, and adjusting its balance. The
 * card, its ledger and the promotion rules come from shared queries. settled copies the first two
 * in, and the ledger's first issue row with a ticket names the purchase ticket whose card reversal
 * hold is then read. Whether a refund may start is worked out anew from that state by flags. The
 * actions are coroutines, and alive_ tells whether the screen closed while they waited.
 */
#include "features/gift_cards/presentation/gift_card_detail_view_model.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/date_time_text.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/gift_cards/presentation/adjust_balance_sheet_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::gift_cards {

namespace {

QString giftCardActionFailedText() { return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。"); }

bool ledgerHasRefund(const GiftCardLedger& ledger) {
    return std::any_of(ledger.begin(), ledger.end(), [](const GiftCardTxnDto& row) { return row.type == u"refund"; });
}

struct TxnTypeLook {
    QString label;
    QString icon;
    QString tone;
};

TxnTypeLook txnTypeLook(const QString& type) {
    if (type == u"issue")
        return {tr3("Issued", "已發行", "已发行"), QStringLiteral("credit-card"), QStringLiteral("success")};
    if (type == u"topup")
        return {tr3("Top-up", "儲值", "储值"), QStringLiteral("add-circle"), QStringLiteral("success")};
    if (type == u"redeem")
        return {tr3("Redeemed", "已兌換", "已兑换"), QStringLiteral("ticket"), QStringLiteral("accent")};
    if (type == u"adjust")
        return {tr3("Adjusted", "已調整", "已调整"), QStringLiteral("edit"), QStringLiteral("neutral")};
    if (type == u"refund")
        return {tr3("Refunded", "已退款", "已退款"), QStringLiteral("undo"), QStringLiteral("danger")};
    if (type == u"void")
        return {tr3("Reversed", "已沖銷", "已冲销"), QStringLiteral("block"), QStringLiteral("danger")};
    if (type == u"promo")
        return {tr3("Promo Bonus", "促銷贈送", "促销赠送"), QStringLiteral("sparkle"), QStringLiteral("success")};
    // A type not listed above, such as "bonus", shows its wire name untranslated with a neutral
    // look, so the row is still readable.
    return {type, QStringLiteral("radio-off"), QStringLiteral("neutral")};
}

// Looks the rule up by id. While the rules are not loaded, or when the id is not among them, rule
// 7 reads "Rule #7" in English, so the row can be shown without waiting for the rules.
QString promoRuleLabel(const std::optional<PromoRuleList>& rules, std::int64_t ruleId) {
    if (rules)
        for (const auto& rule : *rules)
            if (rule.id == ruleId)
                return rule.name + tr3(" · buy ", " · 買 ", " · 买 ") + utils::formatCents(rule.threshold.cents()) +
                       tr3(" get ", " 送 ", " 送 ") + utils::formatCents(rule.bonus.cents());
    return tr3("Rule #", "規則 #", "规则 #") + QString::number(ruleId);
}

QString giftCardTimeText(const std::optional<QDateTime>& at) {
    // A missing or invalid time gives an empty text instead of a wrong date.
    if (!at || !at->isValid())
        return {};
    return dateTimeText(at->toLocalTime(), DateTimePattern::DateTime, activeLanguage());
}

nlohmann::ordered_json giftCardErrorContext(const std::string& reason, std::int64_t id) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = reason;
    c["screen"] = "settings";
    c["giftCardId"] = id;
    return c;
}

// The text of an activation refusal: the reply's own message when it has one.
QString toggleFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (e.reply) {
            // With exceptions switched off, a body that is not JSON yields a discarded value. That
            // is no object, so the general text is used. A body {"message": "Card is closed"}
            // yields "Card is closed".
            const auto body = nlohmann::json::parse(e.reply->body, nullptr, false);
            if (body.is_object()) {
                const auto message = body.find("message");
                if (message != body.end() && message->is_string())
                    return QString::fromStdString(message->get<std::string>());
            }
        }
    } catch (...) {
    }
    // Reached by failures of other types too, and by replies without a message in text form.
    return giftCardActionFailedText();
}

// A failure after which the primary may or may not have written: no reply came.
bool giftCardNoReply(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // A cancelled request has no reply either, but it is left out and so counts as a plain
        // failure.
        return !e.reply && e.kind != network::ApiErrorKind::cancel;
    } catch (...) {
    }
    return false;
}

// Failed and without a state. For a watched ticket giftCardDetailFlags treats this like a hold, so
// a failed read blocks the refund.
CardReversalBlockValue giftCardBlockFailed() { return CardReversalBlockValue{true, std::nullopt}; }

// An answered read: it carries a state even when there is no hold. A value with neither a failure
// nor a state means that the answer is still awaited.
CardReversalBlockValue giftCardBlockKnown(bool hasHold) {
    CardReversalBlockState state;
    state.hasHold = hasHold;
    return CardReversalBlockValue{false, state};
}

// Without a dialog host the answer is cancel, and so is any reply other than the two known words.
// A dismissed dialog therefore neither records nor discards.
QCoro::Task<GiftCardRecordChoice> askGiftCardRecordChoice(KitDialogs* dialogs, QString message, bool discardAllowed,
                                                          std::optional<QString> recordLabel) {
    if (!dialogs)
        co_return GiftCardRecordChoice::cancel;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/gift_cards/presentation/GiftCardRefundNoticeDialog.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("mode"), QStringLiteral("choice"));
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("discardAllowed"), discardAllowed);
    properties.insert(QStringLiteral("recordLabel"), recordLabel.value_or(QString()));
    const QVariant answer = co_await dialogs->showSettings(url, properties);
    const QString text = answer.toString();
    if (text == u"record")
        co_return GiftCardRecordChoice::record;
    if (text == u"discard")
        co_return GiftCardRecordChoice::discard;
    co_return GiftCardRecordChoice::cancel;
}

QCoro::Task<bool> askGiftCardCommitFailed(KitDialogs* dialogs, QString message, bool discardAllowed) {
    if (!dialogs)
        co_return false;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/gift_cards/presentation/GiftCardRefundNoticeDialog.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("mode"), QStringLiteral("failed"));
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("discardAllowed"), discardAllowed);
    const QVariant answer = co_await dialogs->showSettings(url, properties);
    // The type is checked as well because toBool turns most non-empty strings into true; only a
    // real boolean true counts as consent.
    co_return answer.userType() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<bool> confirmGiftCardRefund(KitDialogs* dialogs, QString title, QString message, QString label, QString icon) {
    if (!dialogs)
        co_return false;
    const QString noCancelLabel;
    const bool confirmed = co_await dialogs->confirmSettings(title, message, label, noCancelLabel, true, icon);
    co_return confirmed;
}

QVariantMap adjustSheetProperties(QObject* vm) { return {{QStringLiteral("vm"), QVariant::fromValue(vm)}}; }

} // namespace

// Works out from its arguments alone what the screen allows, so the same inputs give the same
// flags. What is not known yet counts against the refund: without a ledger, or while the hold of a
// watched ticket is unread, the refund is blocked.
GiftCardDetailFlags giftCardDetailFlags(const GiftCardAdminDto* card, const GiftCardLedger* ledger, bool ledgerLoading,
                                        const CardReversalBlockValue& block,
                                        const std::optional<terminal::PendingRefundPayout>& payout, bool payoutStored,
                                        bool localRecord) {
    GiftCardDetailFlags f;
    f.localRecord = localRecord;
    // Both signs are needed: an inactive card may just be switched off, and a refund row on a card
    // that is still active does not settle it.
    f.refunded = card && !card->active && ledger && ledgerHasRefund(*ledger);
    // The first issue row that names a ticket wins, in ledger order. A card that was not sold on a
    // ticket leaves purchaseTicket empty, and then neither holds nor payouts are looked at.
    if (ledger)
        for (const GiftCardTxnDto& row : *ledger)
            if (row.type == u"issue" && row.ticketId) {
                f.purchaseTicket = row.ticketId;
                break;
            }
    f.blockWatched = f.purchaseTicket && !f.refunded;
    if (f.purchaseTicket) {
        // A payout stored for the ticket may belong to something else sold on it, so both the
        // operation and the target id must match this card.
        f.payoutWaits = card && payout && payout->op == "gift_card_refund" && payout->targetId == card->id;
        // A payout that is stored but cannot be read locks too, because it may be this card's. A
        // readable one for another target does not lock.
        f.payoutLock = payoutStored && (!payout || f.payoutWaits);
    }
    const CardReversalBlockState state = block.state.value_or(CardReversalBlockState{});
    // Unsure covers three cases: the read failed, it has not answered yet, or it found a hold. For
    // a card bought on ticket 12 the refund therefore stays blocked until the read for ticket 12
    // answers without a hold.
    const bool blockUnsure = f.blockWatched && (block.failed || !block.state || state.hasHold);
    const bool blockedBy = !ledger || ledgerLoading || (f.blockWatched && (state.packagePending || state.certificatePending ||
                                                                          state.refundPayoutPending)) ||
                           blockUnsure;
    // A record on this device lifts every block above, so refundEnabled can still let staff start
    // the refund run for a card whose earlier refund left a record.
    f.refundBlocked = blockedBy && !localRecord;
    return f;
}

GiftCardDetailViewModel::GiftCardDetailViewModel(GiftCardScreenServices services, std::int64_t id, QObject* parent)
    : QObject(parent), services_(std::move(services)), id_(id), key_(giftCardKey(id)), holdNote_(new CardReversalHoldNoteModel(this)) {
    CardReversalHoldNoteModel::Ports note;
    note.deviceName = services_.deviceName;
    note.clear = services_.clearCardReversalHold;
    // Forgetting the ticket first is what makes refreshBlock read again; with the ticket still
    // set, an answered block would be kept.
    note.refresh = [this] {
        blockTicket_.reset();
        refreshBlock();
    };
    holdNote_->setPorts(std::move(note));
    services_.screen().onLanguageChange(this, [this] { emit changed(); });
    // Card and ledger changes go through settled because the flags and the hold read depend on
    // them. The rules below only alter row labels, so a plain changed is enough for them.
    cardWatch_ = services_.queries->byId().watch(key_, [this] { settled(); });
    ledgerWatch_ = services_.queries->transactions().watch(key_, [this] { settled(); });
    rulesWatch_ = services_.queries->allPromoRules().watch(GiftCardAdminQueries::wholeStore(), [this] { emit changed(); });
    if (services_.onPendingChanged)
        pendingChanged_ = services_.onPendingChanged([this] { emit changed(); });
}

// The flag is shared, so a coroutine that holds a copy can still read it after this object is gone
// and learn that the screen has closed.
GiftCardDetailViewModel::~GiftCardDetailViewModel() { *alive_ = false; }

const GiftCardAdminDto* GiftCardDetailViewModel::card() const { return card_ ? &*card_ : nullptr; }

const GiftCardLedger* GiftCardDetailViewModel::ledger() const { return ledger_ ? &*ledger_ : nullptr; }

// Takes over what the queries hold now. The order matters: the ledger must be in place before
// refreshBlock, which finds the purchase ticket in it, and before flags decides whether the card
// is refunded.
void GiftCardDetailViewModel::settled() {
    const auto& cards = services_.queries->byId();
    if (auto fresh = cards.value(key_))
        card_ = std::move(fresh);
    // A failure counts only while there is no card. Once one is shown, a failed reload keeps it on
    // screen instead of replacing it with an error.
    cardFailure_ = card_ ? nullptr : cards.failure(key_);
    const auto& ledgers = services_.queries->transactions();
    if (auto fresh = ledgers.value(key_))
        ledger_ = std::move(fresh);
    ledgerFailure_ = ledgers.failure(key_);
    // Unlike the card, an old ledger is dropped on failure. The refund decision rests on it, and
    // without a ledger giftCardDetailFlags blocks the refund unless this device holds a record.
    if (ledgerFailure_)
        ledger_.reset();
    refreshBlock();
    if (flags().refunded)
        clearSettledRecord();
    emit changed();
}

// A record whose booking reached the primary although this device never learnt it: the ledger shows
// the refund, so the record goes, once, after the frame.
void GiftCardDetailViewModel::clearSettledRecord() {
    // While busy_ is set a running refund may still be using the record, so it is left alone. The
    // scheduled flag keeps later calls of settled from queueing a second clearing.
    if (settleScheduled_ || busy_ || !services_.pendingRefunds)
        return;
    const PendingCardRefundStore& stored = *services_.pendingRefunds;
    // peek gives nothing for a record it cannot read, so unreadable ones are asked for separately;
    // otherwise such a record would stay behind.
    if (!stored.peek(card_transactions::CardRefundKind::giftCard, id_) &&
        !stored.hasUnreadable(card_transactions::CardRefundKind::giftCard, id_, giftCardRefundOf(card_ ? card_->code : QString())))
        return;
    settleScheduled_ = true;
    const auto alive = alive_;
    const std::shared_ptr<PendingCardRefundStore> records = services_.pendingRefunds;
    const std::int64_t id = id_;
    const auto userAction = services_.userAction;
    // The view model is the timer's context object, so Qt drops the call if the screen closes
    // first. The record then stays until a later screen of this card sees the refund in the
    // ledger.
    QTimer::singleShot(0, this, [this, alive, records, id, userAction] {
        try {
            records->clear(card_transactions::CardRefundKind::giftCard, id);
            if (userAction)
                userAction(giftCardActionData("gift_card_refund_record_settled", id), QStringLiteral("Settled the refund record of gift card #") +
                                                                                      QString::number(id));
        } catch (...) {
            // A failed clearing is only reported. settleScheduled_ stays set, so this screen does
            // not try again.
            reportError("refund_pending_settle", std::current_exception(), obs::ObsSeverity::warning);
        }
        if (*alive)
            emit changed();
    });
}

// Gathers the inputs for giftCardDetailFlags: the card and ledger kept here, the last answer about
// the hold, and this device's own records, which are looked up on each call.
GiftCardDetailFlags GiftCardDetailViewModel::flags() const {
    std::optional<terminal::PendingRefundPayout> payout;
    bool payoutStored = false;
    const GiftCardLedger* l = ledger();
    std::optional<std::int64_t> ticket;
    // The same search as in giftCardDetailFlags, needed here already because the payout, package
    // and certificate lookups go by the ticket.
    if (l)
        for (const GiftCardTxnDto& row : *l)
            if (row.type == u"issue" && row.ticketId) {
                ticket = row.ticketId;
                break;
            }
    if (ticket && services_.refundPayouts) {
        // Existence and content are asked separately: stored but without content means unreadable,
        // which has to lock the payout rather than look like none.
        payoutStored = services_.refundPayouts->exists(*ticket);
        payout = services_.refundPayouts->peek(*ticket);
    }
    // The last answer counts only for the ticket it was read for. For another one an unanswered
    // value is used, which keeps the refund blocked until that ticket's read is done.
    CardReversalBlockValue block = blockTicket_ == ticket ? block_ : CardReversalBlockValue{};
    // This device's records are read live, so a finished one shows at once.
    if (ticket && block.state) {
        // Local records can only add a reason to block; they never clear one. Without a state
        // nothing needs adding, since an unanswered or failed read already blocks.
        block.state->refundPayoutPending = block.state->refundPayoutPending || payoutStored;
        if (services_.packagePending && services_.packagePending(*ticket))
            block.state->packagePending = true;
        if (services_.certificatePending && services_.certificatePending(*ticket))
            block.state->certificatePending = true;
    }
    bool local = false;
    if (services_.pendingRefunds) {
        // The list of stored ids is used instead of peek, so that an unreadable record of this
        // card counts as well.
        const std::vector<std::int64_t> ids = services_.pendingRefunds->storedIds(card_transactions::CardRefundKind::giftCard);
        local = std::find(ids.begin(), ids.end(), id_) != ids.end();
    }
    // No ledger and no failure means that it is still on its way. After a failure it is not
    // loading, yet the missing ledger still blocks.
    const bool ledgerLoading = !l && !ledgerFailure_;
    return giftCardDetailFlags(card(), l, ledgerLoading, block, payout, payoutStored, local);
}

// Starts the hold read when the purchase ticket becomes known or changes. It is called from
// settled and from the note's refresh port.
void GiftCardDetailViewModel::refreshBlock() {
    const GiftCardDetailFlags f = flags();
    if (!f.blockWatched) {
        holdNote_->showHold(std::nullopt);
        return;
    }
    // An answer, even a failed one, is kept for its ticket, so ordinary reloads do not ask again.
    // Only the note's refresh, which resets blockTicket_, forces a new read of the same ticket.
    if (blockTicket_ == f.purchaseTicket && (block_.state || block_.failed))
        return;
    blockTicket_ = f.purchaseTicket;
    // The old answer must go before the new read starts, or a ticket without a hold could lend its
    // result to the next one.
    block_ = CardReversalBlockValue{};
    holdNote_->showLoading();
    // Each read gets its own number. If read 1 is still waiting when read 2 starts,
    // blockGeneration_ is 2 and the answer to read 1 is dropped when it comes.
    loadBlock(*f.purchaseTicket, ++blockGeneration_);
}

QCoro::Task<> GiftCardDetailViewModel::loadBlock(std::int64_t ticketId, quint64 generation) {
    const auto alive = alive_;
    const auto read = services_.cardReversalHold;
    std::optional<models::CardReversalHoldDto> hold;
    // Without a way to read holds the result is a failure rather than "no hold", so the refund
    // stays blocked.
    bool failed = !read;
    if (read) {
        try {
            hold = co_await read(ticketId);
        } catch (...) {
            failed = true;
        }
    }
    // This test has to come before any member is written: the screen may have closed during the
    // wait, or a newer read may have taken over.
    if (!*alive || generation != blockGeneration_)
        co_return;
    if (failed) {
        block_ = giftCardBlockFailed();
        holdNote_->showFailed();
    } else {
        // The block and the note are set from the same answer, so the refund button and the
        // explanation beside it agree.
        block_ = giftCardBlockKnown(hold.has_value());
        holdNote_->showHold(std::move(hold));
    }
    emit changed();
}

QString GiftCardDetailViewModel::cardState() const {
    if (card_)
        return QStringLiteral("ready");
    return cardFailure_ ? QStringLiteral("error") : QStringLiteral("loading");
}

QString GiftCardDetailViewModel::errorText() const { return cardFailure_ && !card_ ? errorTextForStaff(cardFailure_) : QString(); }

QString GiftCardDetailViewModel::code() const { return card_ ? card_->code : QString(); }

QString GiftCardDetailViewModel::createdText() const { return card_ ? giftCardTimeText(card_->createdAt) : QString(); }

QString GiftCardDetailViewModel::balanceText() const { return card_ ? utils::formatCents(card_->balance.cents()) : QString(); }

bool GiftCardDetailViewModel::active() const { return card_ && card_->active; }

bool GiftCardDetailViewModel::refundEnabled() const {
    const GiftCardDetailFlags f = flags();
    return card_ && !busy_ && !f.refunded && !f.refundBlocked;
}

// Names the local reason for a blocked refund. The first match wins: a payout, then a package,
// then a certificate. It stays empty when the block comes from the hold itself or from data still
// loading, and also when a local record lifts the block.
QString GiftCardDetailViewModel::warningText() const {
    const GiftCardDetailFlags f = flags();
    if (!f.refundBlocked || !f.purchaseTicket || !f.blockWatched)
        return {};
    const bool payoutStored = services_.refundPayouts && services_.refundPayouts->exists(*f.purchaseTicket);
    if (payoutStored)
        return tr3("A card refund on this order is waiting to be finished.", "此訂單有一筆卡片退款等待完成。", "此订单有一笔卡片退款等待完成。");
    if (services_.packagePending && services_.packagePending(*f.purchaseTicket))
        return tr3("A package on this ticket was refunded on the card terminal but not recorded yet. Open that package under the "
                   "customer to record or discard the refund, then come back to this ticket. If the customer no longer exists, "
                   "contact support.",
                   "此單據上的套票已在刷卡機退款，但尚未記錄。請到該顧客的套票中記錄或捨棄這筆退款，再回到此單據。若顧客已不存在，請聯絡客服。",
                   "此单据上的套票已在刷卡机退款，但尚未记录。请到该顾客的套票中记录或舍弃这笔退款，再回到此单据。若顾客已不存在，请联系客服。");
    if (services_.certificatePending && services_.certificatePending(*f.purchaseTicket)) {
        // A state with only this one reason set, so that the shared wording speaks of the
        // certificate and nothing else.
        CardReversalBlockState certificate;
        certificate.certificatePending = true;
        return cardReversalLocalPendingNote(certificate, false).value_or(QString());
    }
    return {};
}

bool GiftCardDetailViewModel::holdNoteShown() const {
    const GiftCardDetailFlags f = flags();
    // The note and the warning exclude each other: a local reason takes the place of the hold
    // note.
    return f.blockWatched && f.purchaseTicket && warningText().isEmpty();
}

QObject* GiftCardDetailViewModel::holdNote() const { return holdNote_; }

QString GiftCardDetailViewModel::ledgerState() const {
    if (ledger_)
        return ledger_->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return ledgerFailure_ ? QStringLiteral("error") : QStringLiteral("loading");
}

QString GiftCardDetailViewModel::ledgerErrorText() const { return ledgerFailure_ ? errorTextForStaff(ledgerFailure_) : QString(); }

QVariantList GiftCardDetailViewModel::ledgerRows() const {
    QVariantList out;
    if (!ledger_)
        return out;
    // Read once for the whole list. While the rules are not loaded, promoRuleLabel falls back to
    // the rule number, and the rules watch has the rows built again when they arrive.
    const std::optional<PromoRuleList> rules = services_.queries->allPromoRules().value(GiftCardAdminQueries::wholeStore());
    out.reserve(static_cast<qsizetype>(ledger_->size()));
    for (const GiftCardTxnDto& row : *ledger_) {
        const TxnTypeLook look = txnTypeLook(row.type);
        // Zero counts as positive. 2500 cents read "+$25.00"; for a negative amount nothing is put
        // in front and the sign is left to formatCents.
        const bool positive = row.amount >= Money::zero();
        QVariantMap r;
        r.insert(QStringLiteral("label"), look.label);
        r.insert(QStringLiteral("icon"), look.icon);
        r.insert(QStringLiteral("tone"), look.tone);
        r.insert(QStringLiteral("positive"), positive);
        r.insert(QStringLiteral("amountText"), (positive ? QStringLiteral("+") : QString()) + utils::formatCents(row.amount.cents()));
        r.insert(QStringLiteral("balanceText"), tr3("Balance: ", "餘額：", "余额：") + utils::formatCents(row.balanceAfter.cents()));
        QString ticket;
        // The order number is preferred to the ticket's id: id 12 with order number 345 shows 345.
        // A row without a ticket id shows neither, even if it has an order number.
        if (row.ticketId)
            ticket = tr3("· Ticket #", "· 單號 #", "· 单号 #") + QString::number(row.orderNumber ? *row.orderNumber : *row.ticketId);
        r.insert(QStringLiteral("ticketText"), ticket);
        r.insert(QStringLiteral("timeText"), giftCardTimeText(row.createdAt));
        r.insert(QStringLiteral("reason"), row.reason.value_or(QString()));
        r.insert(QStringLiteral("promoText"), row.promoRuleId ? promoRuleLabel(rules, *row.promoRuleId) : QString());
        out.append(r);
    }
    return out;
}

void GiftCardDetailViewModel::toastError(const QString& text) const {
    if (services_.screen().toast)
        services_.screen().toast->error(text);
}

void GiftCardDetailViewModel::toastSuccess(const QString& text) const {
    if (services_.screen().toast)
        services_.screen().toast->success(text);
}

void GiftCardDetailViewModel::reportError(const std::string& reason, std::exception_ptr failure, obs::ObsSeverity severity) const {
    qDebug().noquote() << "[GiftCardDetailScreen]" << QString::fromStdString(reason) << "failed:"
                       << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = severity;
    // The message names only the error's type; the failure itself travels in the error field.
    d.message = "gift card: " + reason + " failed (" + obs::errorTypeName(failure) + ")";
    d.context = giftCardErrorContext(reason, id_);
    d.error = failure;
    services_.screen().file(std::move(d));
}

// Builds the ports for one refund run. It starts from a copy, so the ports in services_ stay
// unchanged. What belongs to this screen, meaning its dialogs, toasts, ledger and mounted check,
// is always replaced, while the remaining ports are filled in only when they are not set.
std::shared_ptr<const GiftCardRefundPorts> GiftCardDetailViewModel::refundPorts() const {
    auto ports = std::make_shared<GiftCardRefundPorts>(services_.refund ? *services_.refund : GiftCardRefundPorts{});
    if (!ports->repository)
        ports->repository = services_.repository;
    if (!ports->records)
        ports->records = services_.pendingRefunds;
    const auto alive = alive_;
    ports->mounted = [alive] { return *alive; };
    QPointer<const GiftCardDetailViewModel> self(this);
    // Read at the moment of the call, so a refund that has been waiting sees the ledger settled
    // stored last. Once the view model is gone the answer is none.
    ports->ledger = [self]() -> std::optional<GiftCardLedger> { return self ? self->ledger_ : std::nullopt; };
    KitDialogs* dialogs = services_.screen().dialogs;
    ports->confirm = [dialogs](QString title, QString message, QString label, QString icon) {
        return confirmGiftCardRefund(dialogs, std::move(title), std::move(message), std::move(label), std::move(icon));
    };
    ports->recordChoice = [dialogs](QString message, bool discardAllowed, std::optional<QString> label) {
        return askGiftCardRecordChoice(dialogs, std::move(message), discardAllowed, std::move(label));
    };
    ports->commitFailed = [dialogs](QString message, bool discardAllowed) {
        return askGiftCardCommitFailed(dialogs, std::move(message), discardAllowed);
    };
    // A guarded pointer, which turns null when the toast object is destroyed; a late message is
    // then dropped.
    QPointer<AppToast> toast = services_.screen().toast;
    ports->toastSuccess = [toast](QString text) {
        if (toast)
            toast->success(text);
    };
    ports->toastError = [toast](QString text) {
        if (toast)
            toast->error(text);
    };
    ports->toastWarning = [toast](QString text) {
        if (toast)
            toast->warning(text, true);
    };
    if (!ports->report) {
        // Captured by value, so the run can still file a report after this view model is gone.
        const ScreenServices screen = services_.screen();
        ports->report = [screen](obs::ObsEventDraft d) { screen.file(std::move(d)); };
    }
    if (!ports->userAction)
        ports->userAction = services_.userAction;
    if (!ports->canManage) {
        const settings::StaffAdminServices admin = services_.admin;
        // The permission is checked whenever the port is called, not once when the ports are
        // built, so a change of rights during the run is seen.
        ports->canManage = [admin] { return admin.can(Permission::manageGiftCards); };
    }
    if (!ports->staffId)
        ports->staffId = services_.staffId;
    return ports;
}

void GiftCardDetailViewModel::refund() {
    const ScreenServices screen = services_.screen();
    // Nobody awaits the task, so an exception that runRefund throws again would have no receiver;
    // the handler files it as a crash. It uses a copy of the screen services because the view
    // model may no longer exist by then.
    utils::detach(runRefund(), [screen](std::exception_ptr failure) {
        obs::ObsEventDraft d;
        d.type = "crash";
        d.severity = obs::ObsSeverity::fatal;
        d.message = obs::failureText(failure);
        d.error = failure;
        screen.file(std::move(d));
    });
}

QCoro::Task<> GiftCardDetailViewModel::runRefund() {
    if (busy_ || !card_)
        co_return;
    const auto alive = alive_;
    // Set before the first wait, so a second press returns at the test above instead of starting
    // another refund.
    busy_ = true;
    emit changed();
    const std::shared_ptr<const GiftCardRefundPorts> ports = refundPorts();
    // A copy, because settled may replace card_ while the refund is waiting; the run keeps the
    // card it began with.
    const GiftCardAdminDto card = *card_;
    std::exception_ptr failure;
    try {
        co_await runGiftCardRefund(ports, card);
    } catch (...) {
        // The exception is kept until busy_ is cleared. Thrown straight away it would leave the
        // screen busy for as long as it is open.
        failure = std::current_exception();
    }
    if (*alive) {
        busy_ = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void GiftCardDetailViewModel::finishPayout() { utils::detach(runFinishPayout(), {}); }

QCoro::Task<> GiftCardDetailViewModel::runFinishPayout() {
    // The ticket comes from the flags, so nothing happens before the ledger is loaded or for a
    // card that was not sold on a ticket.
    const GiftCardDetailFlags f = flags();
    if (busy_ || !f.purchaseTicket || !services_.refund || !services_.refund->finishPayout)
        co_return;
    const auto alive = alive_;
    busy_ = true;
    emit changed();
    // The function and the ticket are copied into the coroutine, so they do not depend on the view
    // model during the wait.
    const auto finish = services_.refund->finishPayout;
    const std::int64_t ticket = *f.purchaseTicket;
    std::exception_ptr failure;
    try {
        co_await finish(ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        busy_ = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void GiftCardDetailViewModel::toggleActive(bool value) { utils::detach(runToggleActive(value), {}); }

QCoro::Task<> GiftCardDetailViewModel::runToggleActive(bool value) {
    // One toggle at a time, and none during a refund or payout run, which hold busy_.
    if (toggling_ || busy_ || !card_)
        co_return;
    const auto alive = alive_;
    toggling_ = true;
    emit changed();
    const std::shared_ptr<GiftCardAdminRepository> repository = services_.repository;
    const std::int64_t id = id_;
    std::exception_ptr failure;
    try {
        if (value)
            co_await repository->activate(id);
        else
            co_await repository->deactivate(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (services_.userAction)
            services_.userAction(giftCardActionData(value ? "gift_card_activated" : "gift_card_deactivated", id),
                                 QString::fromLatin1(value ? "Activated" : "Deactivated") + QStringLiteral(" gift card #") +
                                     QString::number(id));
        if (*alive)
            toastSuccess(tr3("Card status updated.", "卡片狀態已更新。", "卡片状态已更新。"));
    } else {
        reportError("toggle_active", failure, obs::ObsSeverity::warning);
        // The primary's own message is preferred, since it can say why the card may not be
        // switched.
        if (*alive)
            toastError(toggleFailureText(failure));
    }
    if (*alive) {
        toggling_ = false;
        emit changed();
    }
}

void GiftCardDetailViewModel::adjust() { utils::detach(runAdjust(), {}); }

// Asks for the privilege first, then shows the sheet and sends what was entered. The grant's token
// goes along with the request.
QCoro::Task<> GiftCardDetailViewModel::runAdjust() {
    if (busy_ || !card_)
        co_return;
    const auto alive = alive_;
    GiftCardDetailViewModel* self = this;
    const settings::StaffAdminServices admin = services_.admin;
    settings::StaffAdminServices::Action action = [self, alive](staff::PrivilegeGrant grant) -> QCoro::Task<> {
        // The coroutine is an inner lambda without captures that gets everything as arguments.
        // Arguments are copied into the coroutine's own frame, whereas captures live in the lambda
        // object, which may be destroyed while the coroutine still waits.
        return [](GiftCardDetailViewModel* self, std::shared_ptr<bool> alive, staff::PrivilegeGrant grant) -> QCoro::Task<> {
            // Getting the privilege may have taken a while, so self must not be used before this
            // test.
            if (!*alive)
                co_return;
            KitDialogs* dialogs = self->services_.screen().dialogs;
            if (!dialogs)
                co_return;
            // The view model is the sheet's parent and destroys it when it goes. That is why the
            // flag is tested again after the dialog: once the screen has closed, the sheet is gone
            // too and must not be touched.
            auto* sheet = new AdjustBalanceSheetViewModel(self);
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/gift_cards/presentation/AdjustBalanceSheet.qml"));
            const QVariantMap properties = adjustSheetProperties(sheet);
            const QVariant reply = co_await dialogs->showSettings(url, properties);
            if (!*alive)
                co_return;
            sheet->deleteLater();
            const QVariantMap answer = reply.toMap();
            // Covers a cancelled dialog, whose reply holds no map, and a result that could not be
            // confirmed. Nothing is sent in either case.
            if (answer.isEmpty())
                co_return;
            // The sheet has already applied the sign: -2500 takes 25 dollars off the card.
            const Money amount = Money::fromCents(answer.value(QStringLiteral("amountCents")).toLongLong());
            const QString reason = answer.value(QStringLiteral("reason")).toString();
            co_await self->sendAdjust(amount, reason, grant.token());
        }(self, alive, std::move(grant));
    };
    co_await admin.withPrivilege(Permission::manageGiftCards, std::move(action));
}

// Sends the signed adjustment once and sorts the outcome into four cases: done, refused because
// the balance would fall below zero, unknown because no reply came, and failed otherwise.
QCoro::Task<> GiftCardDetailViewModel::sendAdjust(Money amount, QString reason, std::optional<std::string> token) {
    const auto alive = alive_;
    const std::shared_ptr<GiftCardAdminRepository> repository = services_.repository;
    const std::optional<std::int64_t> staffId = services_.staffId ? services_.staffId() : std::nullopt;
    const std::int64_t id = id_;
    std::exception_ptr failure;
    try {
        co_await repository->adjust(id, reason, staffId, amount, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (services_.userAction)
            services_.userAction(giftCardActionData("gift_card_balance_adjusted", id, amount),
                                 QStringLiteral("Adjusted gift card #") + QString::number(id) + QStringLiteral(" balance: ") +
                                     QString::fromLatin1(amount >= Money::zero() ? "added" : "deducted") + QLatin1Char(' ') +
                                     QStringLiteral("$") + QString::number(amount.abs().dollars(), 'f', 2));
        if (*alive)
            toastSuccess(tr3("Balance adjusted.", "餘額已調整。", "余额已调整。"));
        co_return;
    }
    // An expected refusal rather than a fault, as the sheet does not know the balance. It is
    // therefore told to the staff but not reported.
    if (network::replyCode(failure) == "negative_balance") {
        if (*alive)
            toastError(tr3("Balance can't go negative.", "餘額不能為負數。", "余额不能为负数。"));
        co_return;
    }
    reportError("adjust", failure, obs::ObsSeverity::error);
    if (giftCardNoReply(failure)) {
        // The primary may have written it: show what it holds before anyone tries again.
        services_.queries->byId().refresh(giftCardKey(id));
        // The ledger is what the message below sends the staff to. If the primary did write the
        // adjustment, its row appears there after this reload, and a second attempt would apply it
        // twice.
        services_.queries->transactions().refresh(giftCardKey(id));
        if (*alive)
            toastError(tr3("Couldn't confirm the adjustment. Check the history before you try again.",
                           "無法確認此次調整。再試之前請先查看紀錄。", "无法确认此次调整。再试之前请先查看记录。"));
        co_return;
    }
    if (*alive)
        toastError(giftCardActionFailedText());
}

} // namespace glimmerpad::gift_cards
