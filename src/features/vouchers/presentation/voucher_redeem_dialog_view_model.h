#pragma once

// Redeeming a gift certificate on one service line of an open ticket: the serial as printed, the
// primary stages it on the line (never queued for later), a refusal is shown in the dialog for
// another try.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::vouchers {

struct VoucherRedeemPorts {
    // PATCH of the line's redemption with the serial, with the approval's token when given.
    std::function<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId, QString serial,
                                std::optional<std::string> actionToken)>
        setLineRedemption;
    // A failure worth an event (no reply, or 500 and above).
    std::function<void(const QString& message, const std::string& kind, std::int64_t ticketId, std::int64_t lineId)>
        reportFailure;
};

class VoucherRedeemDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ticket panel's redeem")
    Q_PROPERTY(QString serviceName READ serviceName CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canRedeem READ canRedeem NOTIFY changed)

public:
    VoucherRedeemDialogViewModel(VoucherRedeemPorts ports, std::int64_t ticketId, std::int64_t lineId,
                                 QString serviceName, std::optional<std::string> actionToken, QObject* parent = nullptr);
    ~VoucherRedeemDialogViewModel() override;

    QString serviceName() const { return serviceName_; }
    bool busy() const { return busy_; }
    QString errorText() const { return errorText_; }
    bool canRedeem() const;

    Q_INVOKABLE void setSerial(const QString& text);
    Q_INVOKABLE void redeem();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The dialog closes with this answer: true when the certificate is on the line.
    void finished(bool redeemed);

private:
    QCoro::Task<> runRedeem();

    VoucherRedeemPorts ports_;
    std::int64_t ticketId_;
    std::int64_t lineId_;
    QString serviceName_;
    std::optional<std::string> actionToken_;
    QString serial_;
    bool busy_ = false;
    QString errorText_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::vouchers
