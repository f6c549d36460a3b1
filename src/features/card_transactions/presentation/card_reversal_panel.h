#pragma once

// The batch panel's place for the selected row's reversal: the Void or Refund button of a card sale
// that can still be reversed (or why it is hidden now), and the summary of a voided sale or of a
// refund row.

#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/card_transactions/presentation/card_transaction_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::card_transactions {
class CardReversalHoldForTicketQuery;
}

namespace glimmerpad {

struct CardReversalPanelPorts {
    // The void and refund's services; `mounted` tells whether the panel is still shown.
    std::function<CardReversalDeps(std::function<bool()> mounted)> deps;
    // Whether the signed-in staff member holds the permission.
    std::function<bool(Permission)> holds;
    // This device's records of unrecorded card refunds for the ticket (package, payout, ...).
    std::function<CardReversalBlockState(std::int64_t ticketId)> localPending;
    // The primary's hold on the ticket, read again when the tickets domain changes. None: no hold is asked.
    card_transactions::CardReversalHoldForTicketQuery* hold = nullptr;
    // The manager's clear of a stale hold: true when cleared.
    std::function<QCoro::Task<bool>(CardReversalHoldDto)> clearHold;
    DeviceNameLookup deviceName;
    // The amount keypad, starting at and limited to the cap: the amount, or none when dismissed.
    std::function<QCoro::Task<std::optional<Money>>(QString title, Money cap)> askAmount;
    std::function<void(QString)> errorToast;
    std::function<void(obs::ObsEventDraft)> report;
};

class CardReversalPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card transactions screen makes its reversal panel")
    // "hidden", "button", "localNote" (a record of this device) or "holdNote" (the primary's hold,
    // or the hold could not be read).
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool isVoid READ isVoid NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool fetching READ fetching NOTIFY changed)
    Q_PROPERTY(QString localNote READ localNote NOTIFY changed)
    Q_PROPERTY(glimmerpad::CardReversalHoldNoteModel* holdNote READ holdNote CONSTANT)
    // The summary of a reversed row.
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY changed)
    Q_PROPERTY(QString summaryHeading READ summaryHeading NOTIFY changed)
    Q_PROPERTY(QString summaryAmount READ summaryAmount NOTIFY changed)
    Q_PROPERTY(QString summaryOriginalLabel READ summaryOriginalLabel NOTIFY changed)
    Q_PROPERTY(QString summaryOriginal READ summaryOriginal NOTIFY changed)
    Q_PROPERTY(QString summaryResult READ summaryResult NOTIFY changed)
    Q_PROPERTY(QString summaryVoidNote READ summaryVoidNote NOTIFY changed)

public:
    explicit CardReversalPanel(CardReversalPanelPorts ports, QObject* parent = nullptr);
    ~CardReversalPanel() override;

    // The selected row, or none.
    void show(const std::optional<CardTransactionDto>& row);

    QString state() const;
    bool isVoid() const { return sale_ && !sale_->settled; }
    QString label() const;
    bool busy() const { return busy_; }
    bool fetching() const { return fetching_; }
    QString localNote() const;
    CardReversalHoldNoteModel* holdNote() const { return holdNote_; }

    bool summaryShown() const { return summary_.has_value(); }
    QString summaryHeading() const;
    QString summaryAmount() const;
    QString summaryOriginalLabel() const;
    QString summaryOriginal() const;
    QString summaryResult() const;
    QString summaryVoidNote() const;

    Q_INVOKABLE void press();
    // The same, awaitable for tests.
    QCoro::Task<> pressNow();

signals:
    void changed();

private:
    struct Summary {
        bool isVoid = false;
        Money amount;
        std::optional<std::int64_t> orderNumber;
        std::optional<QDateTime> origSaleCreatedAt;
    };
    CardReversalBlockValue blockValue() const;
    void holdChanged();
    bool stillShows(std::int64_t saleId) const;
    QCoro::Task<> refund(CardTransactionDto sale);
    void setFetching(bool on);

    CardReversalPanelPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CardReversalHoldNoteModel* holdNote_;
    std::optional<CardTransactionDto> sale_;
    std::optional<Summary> summary_;
    bool busy_ = false;
    bool fetching_ = false;
};

} // namespace glimmerpad
