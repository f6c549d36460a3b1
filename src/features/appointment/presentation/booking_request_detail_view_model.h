#pragma once

// One booking request by its id, whatever its status: who booked, when, the services by guest, the
// deposit, the reschedule context and, while it waits, its two controls. An accept made here takes
// the user to the calendar, focused on the appointment; a reject leaves the detail open on the
// request's new status.

#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/presentation/booking_request_decisions.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace glimmerpad::appointment {

class BookingRequestDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment feature")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The message in place of the body (a failed read, a request that is gone); empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap body READ body NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    BookingRequestDetailViewModel(std::shared_ptr<const ScreenServices> services, BookingRequestQueries& queries,
                                  BookingDecisionPorts ports, BookingRequestDecisions::ToCalendar toCalendar,
                                  std::int64_t id, QObject* parent = nullptr);
    ~BookingRequestDetailViewModel() override;

    bool loading() const;
    QString message() const;
    QVariantMap body() const { return body_; }
    QVariantMap texts() const;

    Q_INVOKABLE void accept();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void close();

signals:
    void changed();
    void closeRequested();

private:
    void rebuild();
    std::optional<BookingRequestDto> request() const;

    std::shared_ptr<const ScreenServices> services_;
    BookingRequestQueries& queries_;
    BookingRequestDecisions* decisions_;
    BookingRequestDecisions::ToCalendar toCalendar_;
    QString key_;
    QVariantMap body_;
    std::unique_ptr<KeyedReadCache<std::optional<BookingRequestDto>>::Watch> watch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::appointment
