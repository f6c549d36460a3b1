#pragma once

// A manager's decision on a card refund whose outcome is not confirmed: did the guest receive the
// money, did they not, or decide later. The answer names the manager who approved it.

#include "core/terminal/pending_sale_store.h"
#include "features/terminal/presentation/refund_payout_ports.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::terminal {

enum class PayoutGateChoice { received, notReceived, later };

struct PayoutGateAnswer {
    PayoutGateChoice choice = PayoutGateChoice::later;
    std::int64_t managerId = 0;   // 0 with `later`
};

class PayoutGateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The payout driver makes its gate")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canReceive READ canReceive CONSTANT)
    Q_PROPERTY(QString laterLabel READ laterLabel NOTIFY changed)
    Q_PROPERTY(QString notReceivedLabel READ notReceivedLabel NOTIFY changed)
    Q_PROPERTY(QString receivedLabel READ receivedLabel NOTIFY changed)

public:
    using RequireManager = std::function<QCoro::Task<std::optional<std::int64_t>>()>;

    PayoutGateViewModel(QString amountText, QString reference, RequireManager requireManager, bool canReceive,
                        std::optional<std::string> refusalCode, QObject* parent = nullptr);
    ~PayoutGateViewModel() override;

    QString title() const;
    QString body() const;
    bool busy() const { return busy_; }
    bool canReceive() const { return canReceive_; }
    QString laterLabel() const;
    QString notReceivedLabel() const;
    QString receivedLabel() const;

    Q_INVOKABLE void decideLater();
    Q_INVOKABLE void decideNotReceived();
    Q_INVOKABLE void decideReceived();

    // None until the gate has closed.
    const std::optional<PayoutGateAnswer>& answer() const { return answer_; }

signals:
    void changed();
    void closed();

private:
    QCoro::Task<> decide(PayoutGateChoice choice);
    void close(PayoutGateAnswer answer);

    QString amountText_;
    QString reference_;
    RequireManager requireManager_;
    bool canReceive_;
    std::optional<std::string> refusalCode_;
    bool busy_ = false;
    std::optional<PayoutGateAnswer> answer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The staff id of a manager who holds settleCardBatch: the signed-in member when they hold it,
// else whoever the PIN dialog elevates for it (the elevation's token is not kept). None when refused.
QCoro::Task<std::optional<std::int64_t>> requirePayoutManager(std::shared_ptr<PayoutStaff> staff);

// Shows the gate on the screen and answers how it closed (none: closed without an answer).
QCoro::Task<std::optional<PayoutGateAnswer>> askPayoutGate(std::shared_ptr<RefundPayoutUi> ui,
                                                           std::shared_ptr<PayoutStaff> staff, QString amountText,
                                                           QString reference, bool canReceive,
                                                           std::optional<std::string> refusalCode);

// A refund payout marker whose ticket has no pending payout record: a manager's "Guest did NOT
// receive it" removes the marker. True when it was removed.
QCoro::Task<bool> settleOrphanPayoutMarker(std::shared_ptr<RefundPayoutUi> ui, std::shared_ptr<PayoutStaff> staff,
                                           std::shared_ptr<PendingSaleStore> store, PendingSale marker);

QString payoutClearedText();

} // namespace glimmerpad::terminal
