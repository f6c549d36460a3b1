/*
 * Shows one confirmed appointment, read once when the view model is made. The constructor starts
 * loadConfirmedBooking(), which stores the result and emits changed(); until then message() and
 * body() are both empty. Afterwards either body() has the appointment's fields or message() says
 * why there are none. Texts are made on each read, so a language change needs only another
 * changed().
 */
#include "features/appointment/presentation/confirmed_booking_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/english_date_format.h"
#include "core/utils/phone.h"
#include "features/appointment/presentation/booking_request_texts.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>
#include <QPointer>

namespace glimmerpad::appointment {

// The parameters are taken by value because the coroutine keeps its own copies across the wait,
// where references to the constructor's arguments would dangle.
QCoro::Task<> loadConfirmedBooking(QPointer<ConfirmedBookingViewModel> self, ConfirmedBookingViewModel::Load load,
                                   std::int64_t id) {
    std::optional<AppointmentDto> appointment;
    bool failed = false;
    try {
        appointment = co_await load(id);
    } catch (...) {
        failed = true;
    }
    // The view model may be destroyed during the wait; the QPointer is then null and the result is
    // dropped.
    if (!self)
        co_return;
    self->loading_ = false;
    self->failed_ = failed;
    self->appointment_ = std::move(appointment);
    emit self->changed();
}

QString followUpTimeLine(const QString& bellType, const AppointmentDto& a, AppLanguage l) {
    const QDateTime start = a.scheduledAt.toLocalTime();
    // Without a stored end, the duration in minutes is added to the start: 45 minutes are 2700
    // seconds, so 10:00 ends at 10:45.
    const QDateTime end = a.endAt ? a.endAt->toLocalTime() : start.addSecs(a.durationMin() * 60);
    const QString range = utils::formatEnglishRange(start, end);
    if (bellType == QStringLiteral("booking_reschedule_declined") ||
        bellType == QStringLiteral("booking_reschedule_cloud_declined")) {
        if (!a.lastRescheduleRequest)
            return {};
        return tr3(l, QStringLiteral("Declined requested time: "), QStringLiteral("被婉拒的申請時間："),
                   QStringLiteral("被婉拒的申请时间：")) +
               utils::formatEnglishRange(a.lastRescheduleRequest->requestedStart.toLocalTime(),
                                         a.lastRescheduleRequest->requestedEnd.toLocalTime());
    }
    if (bellType == QStringLiteral("booking_restore_failed"))
        return tr3(l, QStringLiteral("Original time: "), QStringLiteral("原預約時間："), QStringLiteral("原预约时间：")) + range;
    if (bellType == QStringLiteral("booking_reschedule_expired_after_accept") ||
        bellType == QStringLiteral("booking_reschedule_restored_after_accept"))
        return tr3(l, QStringLiteral("Accepted new time: "), QStringLiteral("已接受的新時間："),
                   QStringLiteral("已接受的新时间：")) +
               range;
    return {};
}

ConfirmedBookingViewModel::ConfirmedBookingViewModel(std::shared_ptr<const ScreenServices> services, Load load,
                                                     Open open, std::int64_t relatedId, std::optional<QString> bellType,
                                                     std::optional<QString> title, QObject* parent)
    : QObject(parent), services_(std::move(services)), open_(std::move(open)), relatedId_(relatedId),
      bellType_(std::move(bellType)), title_(std::move(title)) {
    services_->onLanguageChange(this, [this] { emit changed(); });
    // Comes last because the coroutine writes to this object and may finish without ever waiting.
    utils::detach(loadConfirmedBooking(QPointer<ConfirmedBookingViewModel>(this), std::move(load), relatedId_), {});
}

ConfirmedBookingViewModel::~ConfirmedBookingViewModel() = default;

QString ConfirmedBookingViewModel::title() const {
    if (title_ && !title_->isEmpty())
        return *title_;
    return tr3("Confirmed Booking", "已確認的預約", "已确认的预约");
}

QString ConfirmedBookingViewModel::message() const {
    if (loading_)
        return {};
    // Has to come before the check for a missing appointment: a failed load leaves appointment_
    // empty too and would be reported as one that no longer exists.
    if (failed_)
        return tr3("Couldn't load this appointment", "無法載入此預約", "无法载入此预约");
    if (!appointment_)
        return tr3("This appointment no longer exists", "此預約已不存在", "此预约已不存在");
    return {};
}

QString ConfirmedBookingViewModel::openLabel() const {
    return tr3("Open in Appointments", "在預約表中開啟", "在预约表中开启");
}

QVariantMap ConfirmedBookingViewModel::body() const {
    QVariantMap m;
    if (!appointment_)
        return m;
    const AppointmentDto& a = *appointment_;
    const AppLanguage l = activeLanguage();
    m[QStringLiteral("name")] = a.customerName;
    // The 1 stands for the customer, who is counted on top of the guests: two guests make a party
    // of 3.
    m[QStringLiteral("partySize")] = int(a.guests.size()) + 1;
    static const QStringList known = {"checked_in", "completed", "cancelled", "no_show"};
    const QString status = known.contains(a.status) ? a.status : QStringLiteral("scheduled");
    m[QStringLiteral("status")] = status;
    // Tests the stored status and not the mapped one, so a value outside the list shows as
    // scheduled even without a bell type.
    m[QStringLiteral("showStatus")] = bellType_.has_value() || a.status != QStringLiteral("scheduled");
    m[QStringLiteral("phone")] = a.customerPhone && !a.customerPhone->isEmpty() ? utils::formatPhone(*a.customerPhone) : QString();
    // The fixed US English locale keeps the form the same in every language, such as "Wed, Mar 5 ·
    // 2:30 PM".
    m[QStringLiteral("start")] = QLocale(QLocale::English, QLocale::UnitedStates)
                                     .toString(a.scheduledAt.toLocalTime(), QStringLiteral("ddd, MMM d · h:mm AP"));
    m[QStringLiteral("deposit")] =
        depositBadgeShows(a.depositStatus) ? depositBadgeText(*a.depositStatus, a.depositAmountCents, l) : QString();
    m[QStringLiteral("followUpTime")] = bellType_ ? followUpTimeLine(*bellType_, a, l) : QString();
    QStringList lines;
    for (const auto& s : a.services)
        lines << s.staffName + QStringLiteral(" · ") + s.serviceName;
    m[QStringLiteral("services")] = lines;
    m[QStringLiteral("notes")] = a.notes ? a.notes->trimmed() : QString();
    return m;
}

void ConfirmedBookingViewModel::openInAppointments() {
    // Both are copied first because a listener of closeRequested() may destroy this object, and
    // the callback still has to run afterwards. The copied appointment is empty when the load
    // failed, found nothing or has not finished.
    const std::optional<AppointmentDto> shown = appointment_;
    const Open open = open_;
    emit closeRequested();
    if (open)
        open(shown);
}

void ConfirmedBookingViewModel::close() { emit closeRequested(); }

} // namespace glimmerpad::appointment
