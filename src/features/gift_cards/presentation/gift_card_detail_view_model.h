#pragma once

#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "features/gift_cards/presentation/gift_card_screen_services.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace glimmerpad {
class CardReversalHoldNoteModel;
}

namespace glimmerpad::gift_cards {

class AdjustBalanceSheetViewModel;

// What the detail page works out from its card, its ledger, the purchase ticket's block state and
// this device's records, on every change.
struct GiftCardDetailFlags {
    bool refunded = false;                     // inactive, and its ledger holds a refund
    std::optional<std::int64_t> purchaseTicket; // the first "issue" row's ticket
    bool blockWatched = false;
    bool payoutWaits = false; // this card's refund payout waits on this device
    bool payoutLock = false;
    bool refundBlocked = false;
    bool localRecord = false; // this device holds a pending refund record of the card
};

// Reads of the state, for the page and its tests.
GiftCardDetailFlags giftCardDetailFlags(const GiftCardAdminDto* card, const GiftCardLedger* ledger, bool ledgerLoading,
                                        const CardReversalBlockValue& block,
                                        const std::optional<terminal::PendingRefundPayout>& payout, bool payoutStored,
                                        bool localRecord);

// One store gift card: its code, balance and status with the switch, "Adjust balance", the purchase
// refund button, the warning while a card refund of its purchase is unfinished, and its ledger.
class GiftCardDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "ready".
    Q_PROPERTY(QString cardState READ cardState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString createdText READ createdText NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool toggling READ toggling NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The switch and "Adjust balance" are held by a run or a waiting payout.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool refunded READ refunded NOTIFY changed)
    Q_PROPERTY(bool refundEnabled READ refundEnabled NOTIFY changed)
    Q_PROPERTY(bool finishShown READ finishShown NOTIFY changed)
    // The plain warning of a local record on the purchase ticket; empty without one.
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    // The hold note stands in when no plain warning does.
    Q_PROPERTY(bool holdNoteShown READ holdNoteShown NOTIFY changed)
    Q_PROPERTY(QObject* holdNote READ holdNote CONSTANT)
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString ledgerState READ ledgerState NOTIFY changed)
    Q_PROPERTY(QString ledgerErrorText READ ledgerErrorText NOTIFY changed)
    // {"label", "icon", "tone" ("success", "danger", "accent", "neutral"), "amountText", "positive",
    //  "balanceText", "ticketText", "timeText", "reason", "promoText"} per row, in the primary's order.
    Q_PROPERTY(QVariantList ledgerRows READ ledgerRows NOTIFY changed)

public:
    GiftCardDetailViewModel(GiftCardScreenServices services, std::int64_t id, QObject* parent = nullptr);
    ~GiftCardDetailViewModel() override;

    std::int64_t id() const { return id_; }
    QString cardState() const;
    QString errorText() const;
    QString code() const;
    QString createdText() const;
    QString balanceText() const;
    bool active() const;
    bool toggling() const { return toggling_; }
    bool busy() const { return busy_; }
    bool locked() const { return busy_ || flags().payoutLock; }
    bool refunded() const { return flags().refunded; }
    bool refundEnabled() const;
    bool finishShown() const { return flags().payoutWaits; }
    QString warningText() const;
    bool holdNoteShown() const;
    QObject* holdNote() const;
    QString ledgerState() const;
    QString ledgerErrorText() const;
    QVariantList ledgerRows() const;
    GiftCardDetailFlags flags() const;

    Q_INVOKABLE void toggleActive(bool value);
    Q_INVOKABLE void adjust();
    Q_INVOKABLE void refund();
    Q_INVOKABLE void finishPayout();

    QCoro::Task<> runToggleActive(bool value);
    QCoro::Task<> runAdjust();
    // "Refund purchase": the screen's actions wait while it runs; a failure passes on.
    QCoro::Task<> runRefund();
    QCoro::Task<> runFinishPayout();
    // The refund's ports: the feature's, and this page's dialogs, toasts and ledger.
    std::shared_ptr<const GiftCardRefundPorts> refundPorts() const;
    // The request of an adjustment entered in the sheet, its step, its toast.
    QCoro::Task<> sendAdjust(Money amount, QString reason, std::optional<std::string> token);

signals:
    void changed();

private:
    const GiftCardAdminDto* card() const;
    const GiftCardLedger* ledger() const;
    void settled();
    void clearSettledRecord();
    void refreshBlock();
    QCoro::Task<> loadBlock(std::int64_t ticketId, quint64 generation);
    void toastError(const QString& text) const;
    void toastSuccess(const QString& text) const;
    void reportError(const std::string& reason, std::exception_ptr failure, obs::ObsSeverity severity) const;

    GiftCardScreenServices services_;
    std::int64_t id_;
    QString key_;
    std::optional<GiftCardAdminDto> card_;
    std::exception_ptr cardFailure_;
    std::optional<GiftCardLedger> ledger_;
    std::exception_ptr ledgerFailure_;
    std::unique_ptr<data::KeyedReadCache<GiftCardAdminDto>::Watch> cardWatch_;
    std::unique_ptr<data::KeyedReadCache<GiftCardLedger>::Watch> ledgerWatch_;
    std::unique_ptr<data::KeyedReadCache<PromoRuleList>::Watch> rulesWatch_;
    device::Subscription pendingChanged_;
    CardReversalHoldNoteModel* holdNote_;
    bool toggling_ = false;
    bool busy_ = false;
    bool settleScheduled_ = false;
    // The block state of the purchase ticket it was read for.
    std::optional<std::int64_t> blockTicket_;
    CardReversalBlockValue block_;
    quint64 blockGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::gift_cards
