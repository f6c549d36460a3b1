#include "features/cart/presentation/desk_dialogs.h"

#include "shared/ui/kit_dialogs.h"

#include <QVariantMap>

namespace glimmerpad::checkin {

namespace {

QVariantMap deskAmountProperties(const QString& title, const QString& subtitle) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("subtitle"), subtitle);
    return properties;
}

} // namespace

QUrl deskDialogUrl(const char* path) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/") + QString::fromLatin1(path));
}

void reportDeskFailure(const ScreenServices& services, const std::string& reason, const std::string& message,
                       std::exception_ptr error, obs::ObsSeverity severity, const char* screen) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = message;
    draft.context = {{"reason", reason}, {"screen", screen}};
    draft.error = error;
    services.file(std::move(draft));
}

QCoro::Task<std::optional<Money>> askDeskAmount(KitDialogs* dialogs, QString title, QString subtitle) {
    if (!dialogs)
        co_return std::nullopt;
    const QVariantMap properties = deskAmountProperties(title, subtitle);
    const QVariant answer = co_await dialogs->showAt(
        deskDialogUrl("features/front_desk/presentation/FrontDeskAmountDialog.qml"), properties);
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return Money::fromCents(static_cast<std::int64_t>(answer.toDouble()));
}

} // namespace glimmerpad::checkin
