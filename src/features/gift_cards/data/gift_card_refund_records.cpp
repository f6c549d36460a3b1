/*
 * Ties the device's stored gift card refund records to card codes and reads the amounts out of
 * them. For a ticket, its gift card codes are joined into one key, which is split again and
 * compared with each stored record: by the stored hash where there is one, otherwise through the
 * card's code as the primary gives it.
 */
#include "features/gift_cards/data/gift_card_refund_records.h"

#include "core/network/http/api_error.h"

#include <QCryptographicHash>
#include <QStringList>

#include <set>
#include <stdexcept>
#include <vector>

namespace glimmerpad::gift_cards {

using card_transactions::CardRefundKind;

namespace {

// A stored record that belongs to another card code.
struct CardCodeMismatch : std::runtime_error {
    CardCodeMismatch() : std::runtime_error("the pending refund belongs to another card code") {}
};

} // namespace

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

bool isGiftCardRefundFor(const PendingCardRefund& record, const QString& code) {
    if (!record.cardCodeHash)
        return true;
    return *record.cardCodeHash == giftCardCodeHash(code) || *record.cardCodeHash == code.toStdString();
}

PendingCardRefundStore::Check giftCardRefundOf(const QString& code) {
    // The code is copied into the check, so the check can outlive the caller's string.
    return [code](const PendingCardRefund& r) {
        if (!isGiftCardRefundFor(r, code))
            throw CardCodeMismatch();
    };
}

Money giftCardRefundCardAmount(const PendingCardRefund& record) {
    return record.cardAmount().value_or(record.purchaseAmount);
}

// With a purchase of 5000 cents, 3000 of them on the card and no stored cash amount, 2000 go back
// in cash. A card amount of 6000 would give -1000, which becomes zero.
Money giftCardRefundCashBack(const PendingCardRefund& record) {
    const Money back = record.cashAmount ? *record.cashAmount
                                         : Money::fromCents(record.purchaseAmount.cents() - giftCardRefundCardAmount(record).cents());
    return back.cents() > 0 ? back : Money();
}

QCoro::Task<bool> giftCardRefundPendingForCodes(std::shared_ptr<PendingCardRefundStore> store,
                                                std::shared_ptr<GiftCardAdminRepository> repository, QString codesKey,
                                                std::chrono::milliseconds limit) {
    const QStringList lines = codesKey.split(u'\n');
    // A set, so a code sold on two lines is compared once.
    const std::set<QString> codes(lines.begin(), lines.end());
    std::vector<std::int64_t> toAsk;
    // This first pass needs no network: a record that matches by its hash answers before anything
    // is asked of the primary.
    for (const std::int64_t id : store->storedIds(CardRefundKind::giftCard)) {
        const std::optional<PendingCardRefund> record = store->peek(CardRefundKind::giftCard, id);
        // A record without a hash must not reach isGiftCardRefundFor here. That function answers
        // true for such a record whatever the code, so one old record would block every ticket
        // that sold a gift card.
        if (!record || !record->cardCodeHash) {
            toAsk.push_back(id);
            continue;
        }
        for (const QString& code : codes)
            if (isGiftCardRefundFor(*record, code))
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
            store->reportUnknownSubject(CardRefundKind::giftCard, id, "pending_refund_card_not_found",
                                        "gift card: pending refund record for an unknown card");
            continue;
        }
        if (codes.contains(code))
            co_return true;
    }
    co_return false;
}

QCoro::Task<bool> giftCardRefundPendingForTicket(std::shared_ptr<PendingCardRefundStore> store,
                                                 std::shared_ptr<GiftCardAdminRepository> repository,
                                                 models::TicketWithDetails ticket) {
    // A missing store counts as one without records. The test comes first because it needs neither
    // the ticket's codes nor the primary.
    if (!store || store->storedIds(CardRefundKind::giftCard).empty())
        co_return false;
    const std::optional<QString> key = giftCardCodesKey(ticket);
    if (!key)
        co_return false;
    const bool pending = co_await giftCardRefundPendingForCodes(store, repository, *key);
    co_return pending;
}

} // namespace glimmerpad::gift_cards
