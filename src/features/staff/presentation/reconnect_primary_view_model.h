#pragma once

#include "features/staff/presentation/staff_session_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace glimmerpad::staff {

// The reconnect-primary dialog: an address typed or found by a scan of the store network.
class ReconnectPrimaryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The PIN screen owns its reconnect dialog")
    Q_PROPERTY(glimmerpad::staff::StaffSessionModel* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)

public:
    explicit ReconnectPrimaryViewModel(QObject* parent = nullptr);
    ~ReconnectPrimaryViewModel() override;

    StaffSessionModel* model() const { return model_; }
    void setModel(StaffSessionModel* model);
    QString address() const { return address_; }
    // Any change of the text clears a shown error.
    void setAddress(const QString& address);
    QString errorText() const { return error_; }
    bool scanning() const { return scanning_; }

    // Starts the field with the stored address and forgets what an earlier opening left.
    Q_INVOKABLE void reset(const QString& initial);
    Q_INVOKABLE void scan();
    // A valid IPv4 address closes the dialog with it (accepted); anything else shows the error.
    Q_INVOKABLE void confirm();
    // The dialog closed: a scan still running drops its result.
    Q_INVOKABLE void closed();

signals:
    void changed();
    void accepted(const QString& address);
    void toastError(const QString& message);

private:
    QCoro::Task<> runScan(std::uint64_t generation);

    QPointer<StaffSessionModel> model_;
    QString address_;
    QString error_;
    bool scanning_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::staff
