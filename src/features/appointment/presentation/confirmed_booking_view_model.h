#pragma once

// An online booking's appointment as it stands now, opened from a bell notification: its status,
// deposit and services and, for a follow-up notification, the time the notification is about; and
// the way to the calendar at it. The appointment is read once per opening.

#include "core/utils/app_language.h"
#include "features/appointment/data/appointment_dto.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::appointment {

// The follow-up time a notification of that type is about, or empty.
QString followUpTimeLine(const QString& bellType, const AppointmentDto& appointment, AppLanguage language);

class ConfirmedBookingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment feature")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap body READ body NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)

public:
    using Load = std::function<QCoro::Task<std::optional<AppointmentDto>>(std::int64_t id)>;
    // Shows the calendar on the appointment's day, focused on it when one was loaded.
    using Open = std::function<void(const std::optional<AppointmentDto>& appointment)>;
    ConfirmedBookingViewModel(std::shared_ptr<const ScreenServices> services, Load load, Open open,
                              std::int64_t relatedId, std::optional<QString> bellType, std::optional<QString> title,
                              QObject* parent = nullptr);
    ~ConfirmedBookingViewModel() override;

    QString title() const;
    bool loading() const { return loading_; }
    QString message() const;
    QVariantMap body() const;
    QString openLabel() const;

    Q_INVOKABLE void openInAppointments();
    Q_INVOKABLE void close();

signals:
    void changed();
    void closeRequested();

private:
    friend QCoro::Task<> loadConfirmedBooking(QPointer<ConfirmedBookingViewModel> self, Load load, std::int64_t id);
    std::shared_ptr<const ScreenServices> services_;
    Open open_;
    std::int64_t relatedId_;
    std::optional<QString> bellType_;
    std::optional<QString> title_;
    bool loading_ = true;
    bool failed_ = false;
    std::optional<AppointmentDto> appointment_;
};

} // namespace glimmerpad::appointment
