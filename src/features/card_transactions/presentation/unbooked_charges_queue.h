#pragma once

// The owner queue of unbooked card charges on the card transactions screen: the banner line that
// counts the card charges no bill records, the dialog that lists them, Apply of a sale to its ticket
// (the ticket's checkout then takes it), and the note dialog that records a charge as refunded on
// the terminal or resolved.

#include "features/card_transactions/data/unbooked_charges_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "shared/boot/app_context.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::card_transactions {

// The open charges; watches the tickets domain, which the primary names for every write of the queue.
class UnbookedChargesQuery final : public QueryOf<std::vector<UnbookedChargeDto>> {
public:
    UnbookedChargesQuery(std::function<std::shared_ptr<UnbookedChargesRepository>()> repository, QObject* parent);
};

// A charge as the ticket's checkout quote offers it.
struct UnbookedQuotedCharge {
    std::int64_t id = 0;
    bool applicable = false;
    std::optional<QString> reason; // "exceeds_due" or "bill_unknown" when not applicable
};

// What a row needs of its ticket.
struct UnbookedTicketFacts {
    std::optional<std::int64_t> orderNumber;
    bool closed = false;
    bool canCheckout = false;
};

class UnbookedResolveNote;

struct UnbookedQueuePorts {
    std::function<std::shared_ptr<UnbookedChargesRepository>()> repository;
    std::function<QCoro::Task<UnbookedTicketFacts>(std::int64_t ticketId)> ticket;
    std::function<QCoro::Task<std::vector<UnbookedQuotedCharge>>(std::int64_t ticketId)> quote;
    // Runs the action under settleCardBatch, with the manager's token when a PIN was asked; false when refused.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>(std::optional<std::string> token)> action)> withSettle;
    // Sends the resolve with the manager's token when there is one.
    std::function<QCoro::Task<>(std::optional<std::string> token, std::int64_t id, UnbookedCloseState state,
                                std::string key, QString note)>
        resolve;
    // Shows the note dialog over the queue; it ends with the note dialog's outcome.
    std::function<QCoro::Task<>(UnbookedResolveNote* note)> showNote;
    // Shows the queue dialog over the screen.
    std::function<void(QObject* queue)> showQueue;
    std::function<std::optional<std::int64_t>()> signedInStaff;
    std::function<QCoro::Task<bool>(QString question)> askRetryRecording;
    // Opens the ticket screen on the ticket.
    std::function<void(std::int64_t ticketId)> openTicket;
    std::function<void(QString)> successToast;
    std::function<void(QString)> warningToast;
    std::function<void(QString)> errorToast;
    std::function<void(obs::ObsEventDraft)> report;
    DeviceNameLookup deviceName;
    std::function<std::string()> makeKey;
};

// The queue's banner, dialog rows and actions.
class UnbookedChargesQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card transactions screen makes its queue")
    // "hidden", "count" or "failed".
    Q_PROPERTY(QString bannerState READ bannerState NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    // "loading", "failed", "empty" or "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    UnbookedChargesQueue(UnbookedQueuePorts ports, UnbookedChargesQuery* query, QObject* parent = nullptr);
    ~UnbookedChargesQueue() override;

    QString bannerState() const;
    QString bannerText() const;
    QString listState() const;
    QVariantList rows() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void review();
    Q_INVOKABLE void apply(qint64 id);
    Q_INVOKABLE void resolve(qint64 id, bool refunded);
    // The same, awaitable for tests.
    QCoro::Task<> applyNow(std::int64_t id);
    QCoro::Task<> resolveNow(std::int64_t id, UnbookedCloseState state);
    // The dialog is open (rows read their tickets) or closed.
    Q_INVOKABLE void setDialogOpen(bool open);

signals:
    void changed();
    // Apply opened the ticket: the queue dialog closes.
    void closeRequested();

private:
    std::optional<UnbookedChargeDto> charge(std::int64_t id) const;
    QString applyReason(const UnbookedChargeDto& charge) const;
    void readTickets();
    QCoro::Task<> readTicket(std::int64_t ticketId);

    UnbookedQueuePorts ports_;
    UnbookedChargesQuery* query_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<std::int64_t, std::optional<UnbookedTicketFacts>> tickets_; // none: failed
    std::map<std::int64_t, bool> busy_;
};

// The note dialog of a resolve: the note, one save at a time under one key, and how it ended.
class UnbookedResolveNote : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The unbooked charges queue makes its note dialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)

public:
    // `save` sends the resolve with the note and the key.
    using Save = std::function<QCoro::Task<>(QString note, std::string key)>;
    UnbookedResolveNote(UnbookedCloseState state, UnbookedChargeDto charge, Save save, UnbookedQueuePorts ports,
                        QObject* parent = nullptr);
    ~UnbookedResolveNote() override;

    QString title() const;
    QString explanation() const;
    QString note() const { return note_; }
    void setNote(const QString& note);
    bool busy() const { return busy_; }
    QString errorText() const { return errorText_; }
    bool saveEnabled() const { return !busy_ && !note_.trimmed().isEmpty(); }

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    QCoro::Task<> saveNow();
    // The dialog is on screen until it is closed.
    void setShown(bool shown) { shown_ = shown; }

    // "saved", "closed", "unconfirmed" or "cancelled", with the state a closed charge is in.
    const QString& outcome() const { return outcome_; }
    const std::optional<QString>& closedState() const { return closedState_; }

signals:
    void changed();
    // The dialog closes.
    void finished();

private:
    void close(QString outcome, std::optional<QString> state = std::nullopt);

    UnbookedCloseState state_;
    UnbookedChargeDto charge_;
    Save save_;
    UnbookedQueuePorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString note_;
    bool busy_ = false;
    bool shown_ = true;
    QString errorText_;
    QString outcome_ = QStringLiteral("cancelled");
    std::optional<QString> closedState_;
};

QString unbookedChargeKindLabel(std::optional<UnbookedChargeKind> kind);
// The label of a closed state; none for any but "refunded" and "resolved".
std::optional<QString> unbookedStateLabel(const QString& state);

} // namespace glimmerpad::card_transactions

namespace glimmerpad::boot::providers {
// The unbooked charges a ticket's checkout quote offers, as the checkout feature reads them.
inline constexpr Provider<std::function<QCoro::Task<std::vector<card_transactions::UnbookedQuotedCharge>>(std::int64_t)>>
    unbookedChargeQuote{"unbookedChargeQuoteProvider"};
} // namespace glimmerpad::boot::providers
