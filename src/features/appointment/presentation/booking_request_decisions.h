#pragma once

// The decisions on booking requests and customer reschedules that the inbox rows and the request
// detail carry: accept with its questions ("Who is booking?", "Assign anyway") and retries, reject,
// and a customer reschedule's "Accept new time" and "Keep original". A press and every attempt it
// leads to run inside one grant of the booking request permission. Each control disables only
// itself while it works; what a decision changed reads again from what the primary's reply names,
// and a refusal that says the request changed under the user re-reads the lists itself.

#include "features/appointment/data/booking_request_dto.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::appointment {

class BookingRequestRepository;
class CustomerRescheduleRepository;

// The words of a question an accept may ask, in the active language: its title, its sentence and
// its confirming choice ("None of them — new customer", "Assign anyway").
struct RequestQuestionTexts {
    QString title;
    QString message;
    QString confirm;
};
RequestQuestionTexts whoIsBookingTexts();
// For "no_staff" or "resource_conflict".
RequestQuestionTexts requestOverrideTexts(const std::string& code);
// The question of a customer reschedule accepted over a conflict.
RequestQuestionTexts rescheduleConflictTexts();

struct BookingDecisionPorts {
    std::shared_ptr<BookingRequestRepository> requests;
    std::shared_ptr<CustomerRescheduleRepository> reschedules;
    // Runs the action at once when the signed-in member may decide requests, else inside the grant
    // of a member who lends it by PIN; false when nobody did (the action did not run).
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()> action)> withPrivilege;
    // The same-phone question ("Who is booking?"): the chosen customer, a new one, or none when dismissed.
    std::function<QCoro::Task<std::optional<SamePhoneChoice>>(std::vector<SamePhoneCustomer> candidates)> chooseCustomer;
    // The override question with its words (read again on a language change): true only for its
    // confirm button.
    std::function<QCoro::Task<bool>(std::function<RequestQuestionTexts()> words)> confirmOverride;
    // Reads the request lists and the calendar's windows again.
    std::function<void()> reread;
    // The store's 24-hour setting, false while unknown.
    std::function<bool()> use24h;
    // The user-action breadcrumb (action, sentence); dropped when empty.
    std::function<void(const std::string& action, const QString& text)> userAction;
};

class BookingRequestDecisions : public QObject {
    Q_OBJECT
public:
    // `shown` tells whether a row is still on screen (by its key: "request:<id>" or
    // "reschedule:<requestId>"); `toCalendar` takes an accepted request to the calendar, for
    // controls made with it.
    using Shown = std::function<bool(const QString& rowKey)>;
    using ToCalendar = std::function<void(std::optional<std::int64_t> appointmentId, QDateTime start, QString cloudBookingId)>;
    BookingRequestDecisions(std::shared_ptr<const ScreenServices> services, BookingDecisionPorts ports, Shown shown,
                            QObject* parent = nullptr);

    static QString requestKey(std::int64_t id) { return QStringLiteral("request:") + QString::number(id); }
    static QString rescheduleKey(const QString& id) { return QStringLiteral("reschedule:") + id; }

    void accept(const BookingRequestDto& request, ToCalendar toCalendar = {});
    void reject(const BookingRequestDto& request);
    // "Accept new time" (true) or "Keep original" (false).
    void decideReschedule(const CustomerRescheduleDto& reschedule, bool accept);

    // What a control shows: "accept", "reject" for a request's two controls while each works;
    // "accept" or "keep" for a reschedule row's decision in flight; empty when idle.
    bool acceptBusy(std::int64_t id) const { return busy_.count(QStringLiteral("accept:") + QString::number(id)) > 0; }
    bool rejectBusy(std::int64_t id) const { return busy_.count(QStringLiteral("reject:") + QString::number(id)) > 0; }
    QString rescheduleInFlight(const QString& id) const;

    // For the flows.
    void setBusy(const QString& control, bool on);
    void setInFlight(const QString& rescheduleId, const QString& what);
    bool claim(const QString& control);
    void release(const QString& control);
    bool shown(const QString& rowKey) const { return shown_ ? shown_(rowKey) : true; }
    const ScreenServices& services() const { return *services_; }
    const BookingDecisionPorts& ports() const { return ports_; }

signals:
    void changed();

private:
    std::shared_ptr<const ScreenServices> services_;
    BookingDecisionPorts ports_;
    Shown shown_;
    std::map<QString, bool> busy_;
    std::map<QString, QString> inFlight_;
    std::map<QString, bool> claimed_;
};

// Files a refused decision: the debug line and one error event.
void reportRequestError(const ScreenServices& services, const std::string& action, const std::exception_ptr& failure,
                        const QString& id);

} // namespace glimmerpad::appointment
