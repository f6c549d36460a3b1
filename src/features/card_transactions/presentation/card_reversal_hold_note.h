#pragma once

#include "core/models/card_reversal_hold_dto.h"
#include "core/observability/obs_event.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad {

class AppToast;

using models::CardReversalHoldDto;

// The device's name in the store roster, when it has one.
using DeviceNameLookup = std::function<std::optional<QString>(const QString& deviceId)>;

// Who started the unrecorded card refund, on which device and when. The note form stands on a
// screen; the other form answers a refund attempt and adds that nothing was refunded now.
QString cardReversalHoldMessage(const CardReversalHoldDto& hold, const DeviceNameLookup& deviceName, bool note,
                                const QDateTime& now = QDateTime::currentDateTime());

// The hold on one ticket in the primary's list of holds, if any.
std::optional<CardReversalHoldDto> cardReversalHoldForTicket(const std::vector<CardReversalHoldDto>& holds,
                                                             std::int64_t ticketId);

// What the manager's clear of a stale hold needs from the screen and the session.
struct ClearHoldPorts {
    // The attestation dialog: true for "Clear hold".
    std::function<QCoro::Task<bool>(QString message, QString saleReference)> confirm;
    std::function<bool()> mounted;
    // Whether the signed-in staff may settle the card batch without a second PIN.
    std::function<bool()> canSettleCardBatch;
    // The privilege dialog for settling the card batch: true when granted.
    std::function<QCoro::Task<bool>()> elevate;
    // Asks the primary to clear the ticket's hold; fails with the client's error.
    std::function<QCoro::Task<>(std::int64_t ticketId)> clear;
    // The list of holds changed: whoever shows holds reads them again.
    std::function<void()> holdsChanged;
    std::function<void(obs::ObsEventDraft)> report;
    DeviceNameLookup deviceName;
    // Where the result is told; none: nowhere.
    QPointer<AppToast> toast;
};

// True when the hold was cleared. Nothing reaches the primary unless the manager attested and
// holds the right to settle the card batch.
QCoro::Task<bool> clearCardReversalHold(ClearHoldPorts ports, CardReversalHoldDto hold);

// The note that stands in place of Refund and Void while a card refund of the sale is unrecorded.
class CardReversalHoldNoteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(QString clearLabel READ clearLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // Loading and None show nothing; Held shows the message; Stale adds "Clear (manager)".
    enum class Status { Loading, Failed, None, Held, Stale };
    Q_ENUM(Status)

    struct Ports {
        // The primary's hold on this ticket, none when there is none; fails when it cannot be told.
        std::function<QCoro::Task<std::optional<CardReversalHoldDto>>()> loadHold;
        // The manager's clear flow for the hold: true when cleared.
        std::function<QCoro::Task<bool>(CardReversalHoldDto)> clear;
        DeviceNameLookup deviceName;
        // For a screen that works the hold out with the rest of its block state: Retry and a
        // finished clear ask it to read again, and it tells the note through the show* calls.
        // Empty: the note reads the hold itself through `loadHold`.
        std::function<void()> refresh;
    };

    explicit CardReversalHoldNoteModel(QObject* parent = nullptr) : QObject(parent) {}
    void setPorts(Ports ports);

    Status status() const { return status_; }
    QString message() const;
    QString failedText() const;
    QString retryLabel() const;
    QString clearLabel() const;
    bool busy() const { return busy_; }

    // The gallery's samples: a failed check, a fresh hold and a stale one.
    Q_INVOKABLE void showSample(int status);

    // The state a screen worked out itself; each drops a read of the note's own still running.
    void showLoading();
    void showFailed();
    void showHold(std::optional<CardReversalHoldDto> hold);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void retry() { reload(); }
    Q_INVOKABLE void clearHold();

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> runClear();
    void present(Status status, std::optional<CardReversalHoldDto> hold);

    Ports ports_;
    Status status_ = Status::Loading;
    std::optional<CardReversalHoldDto> hold_;
    bool busy_ = false;
    int generation_ = 0;
};

// The note's ports over the primary's holds: the ticket's hold from the list of holds, and the
// manager's clear flow with `clear` asking the primary through the repository.
CardReversalHoldNoteModel::Ports
cardReversalHoldNotePorts(std::shared_ptr<card_transactions::CardReversalHoldRepository> repository,
                          std::int64_t ticketId, ClearHoldPorts clearPorts);

} // namespace glimmerpad
