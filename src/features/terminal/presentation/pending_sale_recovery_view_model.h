#pragma once

#include "core/terminal/pending_sale_recovery.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::terminal {

// The recovery notice: what happened to a card operation whose outcome was never learned, or to an
// earlier sale of the ticket. One button, no other way out.
class PendingSaleRecoveryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recovery makes its notice's view-model")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    // Parked entries this device could not read: their text is kept, never overwritten, and shown.
    Q_PROPERTY(QStringList unreadableEntries READ unreadableEntries NOTIFY changed)
    Q_PROPERTY(QString unreadableHeading READ unreadableHeading NOTIFY changed)

public:
    PendingSaleRecoveryViewModel(PendingSale sale, RecoveryMode mode, std::shared_ptr<PendingSaleStore> store,
                                 QObject* parent = nullptr);

    // The ticket's order number once its detail has loaded; the ticket id until then.
    void setOrderNumber(std::optional<std::int64_t> orderNumber);
    // A refund payout marker: whether the ticket still has a pending payout record.
    void setPayoutRecordPending(bool pending);
    // "Finish pending refund": the manager gate of an orphaned payout marker.
    void setFinishPendingRefund(std::function<void()> finish) { finishPendingRefund_ = std::move(finish); }

    QString title() const;
    QString body() const;
    QString buttonText() const;
    QStringList unreadableEntries() const { return unreadable_; }
    QString unreadableHeading() const;
    RecoveryMode mode() const { return mode_; }

    Q_INVOKABLE void press();

signals:
    void changed();
    void closed();

private:
    bool payout() const { return sale_.kind == kPendingKindRefundPayout; }

    PendingSale sale_;
    RecoveryMode mode_;
    std::shared_ptr<PendingSaleStore> store_;
    std::optional<std::int64_t> orderNumber_;
    bool payoutRecordPending_ = false;
    std::function<void()> finishPendingRefund_;
    QStringList unreadable_;
};

} // namespace glimmerpad::terminal
