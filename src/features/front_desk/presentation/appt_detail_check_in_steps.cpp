/*
 * Lends the check-in's two dialogs, the price prompt and the package notice, to the appointment
 * detail sheet. fillApptDetailCheckInSteps puts two functions into the sheet's ports; each starts
 * a coroutine here that shows a dialog through KitDialogs and waits for its answer. The dialogs
 * pointer is captured as it is, so it must outlive the ports; when null, no dialog opens.
 */
#include "features/front_desk/presentation/appt_detail_check_in_steps.h"

#include "features/appointment/presentation/appt_detail_ports.h"
#include "features/check_in/data/appointment_check_in_flow.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::checkin {

namespace {

QUrl checkInStepUrl(const char* path) { return QUrl(QStringLiteral("qrc:/Glimmerpad/") + QString::fromLatin1(path)); }

// The line is taken by value because the coroutine is suspended while the dialog is open, and the
// caller hands over only a reference.
QCoro::Task<std::optional<Money>> askApptLinePrice(KitDialogs* dialogs, QueueAppointmentLine line) {
    if (!dialogs)
        co_return std::nullopt;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), tr3("Enter Amount", "輸入金額", "输入金额"));
    properties.insert(QStringLiteral("subtitle"), line.staffName.isEmpty()
                                                      ? line.serviceName
                                                      : line.serviceName + QStringLiteral(" · ") + line.staffName);
    const QVariant answer =
        co_await dialogs->showAt(checkInStepUrl("features/front_desk/presentation/FrontDeskAmountDialog.qml"), properties);
    // An invalid or null answer means no amount was given, which differs from an amount of 0.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    // The dialog answers in cents as a QML number: 2550 becomes 25.50. A fraction of a cent would
    // be cut off.
    co_return Money::fromCents(static_cast<std::int64_t>(answer.toDouble()));
}

QCoro::Task<std::optional<std::map<std::int64_t, Money>>> apptLinePrices(KitDialogs* dialogs,
                                                                         std::vector<appointment::ApptServiceDto> services,
                                                                         std::function<bool()> shown) {
    // The sheet's services are copied into the queue's line type so that both check-ins go through
    // the same checkInLinePrices.
    std::vector<QueueAppointmentLine> lines;
    for (const auto& s : services) {
        QueueAppointmentLine line;
        line.id = s.id;
        line.serviceId = s.serviceId;
        line.serviceName = s.serviceName;
        line.staffName = s.staffName;
        line.priceType = s.priceType;
        line.customerPackageId = s.customerPackageId;
        lines.push_back(std::move(line));
    }
    std::function<QCoro::Task<std::optional<Money>>(const QueueAppointmentLine&)> ask =
        [dialogs](const QueueAppointmentLine& line) { return askApptLinePrice(dialogs, line); };
    co_return co_await checkInLinePrices(std::move(lines), std::move(shown), std::move(ask));
}

// Each fallback becomes one line of text, in the order received. The task ends when the dialog is
// answered, so a caller can wait for the notice to close.
QCoro::Task<> showApptPackageFallbacks(KitDialogs* dialogs, std::vector<appointment::ApptPackageFallback> fallbacks) {
    if (!dialogs)
        co_return;
    QStringList lines;
    for (const auto& f : fallbacks)
        lines << packageFallbackLine(f.serviceName, f.reason);
    QVariantMap properties;
    properties.insert(QStringLiteral("lines"), lines);
    co_await dialogs->showAt(checkInStepUrl("features/check_in/presentation/PackageFallbackDialog.qml"), properties);
}

} // namespace

void fillApptDetailCheckInSteps(appointment::ApptDetailPorts& ports, KitDialogs* dialogs) {
    // The lambda is not itself a coroutine: it moves its arguments into one, so replacing the
    // ports during a prompt does not pull them away.
    ports.checkInPrices = [dialogs](std::vector<appointment::ApptServiceDto> services, std::function<bool()> shown) {
        return apptLinePrices(dialogs, std::move(services), std::move(shown));
    };
    ports.showPackageFallbacks = [dialogs](std::vector<appointment::ApptPackageFallback> fallbacks) {
        return showApptPackageFallbacks(dialogs, std::move(fallbacks));
    };
}

} // namespace glimmerpad::checkin
