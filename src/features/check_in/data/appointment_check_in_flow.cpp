/*
 * Takes an appointment through its check-in, one awaited step after another: alerts, confirmation,
 * open prices, then the request. A refusal or a screen that went away before the request leaves
 * the result at its default of stopped, with nothing sent. The screen is asked about again after
 * each wait because it may have closed meanwhile.
 */
#include "features/check_in/data/appointment_check_in_flow.h"
#include "core/utils/date_time_text.h"

#include <QLocale>

namespace glimmerpad::checkin {

QCoro::Task<std::optional<std::map<std::int64_t, Money>>> checkInLinePrices(
    std::vector<QueueAppointmentLine> lines, std::function<bool()> stillShown,
    std::function<QCoro::Task<std::optional<Money>>(const QueueAppointmentLine&)> askPrice) {
    std::map<std::int64_t, Money> prices;
    for (const auto& line : lines) {
        if (line.priceType != QLatin1String("open") || line.customerPackageId)
            continue;
        if (stillShown && !stillShown())
            co_return std::nullopt;
        std::optional<Money> amount;
        if (askPrice)
            amount = co_await askPrice(line);
        // One missing amount ends the whole run, so the caller does not get a partly priced
        // appointment. An unset askPrice counts as a cancel once an open line is reached.
        if (!amount)
            co_return std::nullopt;
        prices[line.id] = *amount;
    }
    co_return prices;
}

QCoro::Task<AppointmentCheckInResult> handleAppointmentCheckIn(QueueAppointment appointment,
                                                               AppointmentCheckInPorts ports) {
    AppointmentCheckInResult result;
    const auto shown = [&] { return !ports.stillShown || ports.stillShown(); };
    // Alerts belong to a customer, so an appointment without a positive customer id goes straight
    // to the confirmation. An unset step is skipped, not treated as a refusal.
    if (appointment.customerId > 0 && ports.passesAlerts) {
        const bool passes = co_await ports.passesAlerts(appointment);
        if (!passes)
            co_return result;
    }
    if (!shown())
        co_return result;
    if (ports.confirm) {
        const bool confirmed = co_await ports.confirm(appointment);
        if (!confirmed)
            co_return result;
    }
    if (!shown())
        co_return result;
    const auto prices = co_await checkInLinePrices(appointment.services, ports.stillShown, ports.askPrice);
    // An empty map is a valid answer here: no line needed a price and the check-in goes on.
    if (!prices || !shown())
        co_return result;
    try {
        const CheckInReply reply = co_await ports.repository->checkInAppointment(appointment.id, *prices);
        // Recorded before the screen is asked about again, because the ticket exists even if
        // nobody is looking at it any more.
        result.outcome = AppointmentCheckInOutcome::checkedIn;
        result.ticketId = reply.ticketId;
        if (!shown())
            co_return result;
        if (!reply.packageFallbacks.empty() && ports.showFallbacks && shown())
            co_await ports.showFallbacks(reply.packageFallbacks);
    } catch (...) {
        result.outcome = AppointmentCheckInOutcome::failed;
        result.error = std::current_exception();
    }
    co_return result;
}

QString formatApptTimeRange(const QueueAppointment& a) {
    // The front desk's times read in English whatever the language.
    QString text = timeText(a.scheduledAt.time(), AppLanguage::English);
    if (a.endAt)
        text += QStringLiteral(" – ") + timeText(a.endAt->time(), AppLanguage::English);
    return text;
}

} // namespace glimmerpad::checkin
