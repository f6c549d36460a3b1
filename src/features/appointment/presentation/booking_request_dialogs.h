#pragma once

// How the inbox, the request detail and the confirmed-booking dialog open: each makes its own
// view-model, shows it on the kit's dialog host and finishes when it closed.

#include "features/appointment/presentation/booking_request_decisions.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::appointment {

class AppointmentFocusNotifier;
class AppointmentRepository;
class BookingRequestQueries;

struct BookingInboxDeps {
    std::shared_ptr<const ScreenServices> services;
    BookingRequestQueries* queries = nullptr;
    std::shared_ptr<AppointmentRepository> appointments;
    AppointmentFocusNotifier* focus = nullptr;
    boot::ShellNavigation* navigation = nullptr;
    BookingDecisionPorts ports;
};

// The inbox as a sheet from the bottom (the front desk, the calendar) or as a dialog (a bell).
QCoro::Task<> showBookingRequestsSheet(BookingInboxDeps deps);
QCoro::Task<> showBookingRequestsDialog(BookingInboxDeps deps);
QCoro::Task<> showBookingRequestDetail(BookingInboxDeps deps, std::int64_t requestId);
QCoro::Task<> showConfirmedBooking(BookingInboxDeps deps, std::int64_t relatedId, std::optional<QString> bellType,
                                   std::optional<QString> title);

// The calendar on the day of `start`, focused on the appointment when there is one.
void openCalendarAt(const BookingInboxDeps& deps, std::optional<std::int64_t> appointmentId, QDateTime start,
                    std::optional<QString> cloudBookingId);

// The words an override question shows, read again whenever the language changes.
class RequestQuestionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
public:
    explicit RequestQuestionModel(std::function<RequestQuestionTexts()> words, QObject* parent = nullptr);
    QString heading() const { return now_.title; }
    QString message() const { return now_.message; }
    QString confirmLabel() const { return now_.confirm; }
signals:
    void changed();

private:
    std::function<RequestQuestionTexts()> words_;
    RequestQuestionTexts now_;
};

// The override question on the dialog host: true only for its confirm button.
QCoro::Task<bool> askRequestOverride(std::shared_ptr<const ScreenServices> services,
                                     std::function<RequestQuestionTexts()> words);
// The same-phone question with the inbox's words ("Who is booking?"), in the language of the moment.
QCoro::Task<std::optional<SamePhoneChoice>> askWhoIsBooking(std::shared_ptr<const ScreenServices> services,
                                                            std::vector<SamePhoneCustomer> candidates);

} // namespace glimmerpad::appointment
