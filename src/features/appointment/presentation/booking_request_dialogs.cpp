/*
 * Opens the booking dialogs as coroutines that finish once the dialog host reports a result. The
 * inbox, detail and confirmed-booking functions create a view model without a parent, tie its
 * closeRequested signal to deleteLater and hand it to showOwned, which also covers a dialog that
 * closes by itself. The two question functions wait for an answer and turn it into a plain result,
 * treating a missing host or a dismissed dialog as no consent. openCalendarAt is the shared way
 * out to the calendar.
 */
#include "features/appointment/presentation/booking_request_dialogs.h"

#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/booking_request_detail_view_model.h"
#include "features/appointment/presentation/booking_requests_view_model.h"
#include "features/appointment/presentation/confirmed_booking_view_model.h"
#include "shared/boot/shell_navigation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::appointment {

namespace {

QUrl inboxUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/") + QString::fromLatin1(file));
}

// Shows the view-model's dialog and drops the view-model once it closed.
QCoro::Task<> showOwned(KitDialogs* dialogs, QUrl url, QObject* vm) {
    // closeRequested may delete the view model while the dialog is awaited, so a raw pointer could
    // dangle afterwards. QPointer turns null in that case.
    QPointer<QObject> guard(vm);
    // With no host nothing will ever show or close the view model, and it has no parent, so it is
    // deleted on the spot.
    if (!dialogs) {
        delete vm;
        co_return;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    co_await dialogs->showAt(std::move(url), std::move(properties));
    // A deletion may already be queued by closeRequested but not yet carried out; Qt accepts a
    // second deleteLater on the same object.
    if (guard)
        guard->deleteLater();
}

// deps is taken by value so that it lives in the coroutine frame across the wait. services and
// queries are dereferenced without a check and must be set.
QCoro::Task<> showInbox(BookingInboxDeps deps, const char* file) {
    auto* vm = new BookingRequestsViewModel(deps.services, *deps.queries, deps.ports);
    QObject::connect(vm, &BookingRequestsViewModel::closeRequested, vm, &QObject::deleteLater);
    co_await showOwned(deps.services->dialogs, inboxUrl(file), vm);
}

} // namespace

QCoro::Task<> showBookingRequestsSheet(BookingInboxDeps deps) { return showInbox(std::move(deps), "BookingRequestsSheet.qml"); }
QCoro::Task<> showBookingRequestsDialog(BookingInboxDeps deps) { return showInbox(std::move(deps), "BookingRequestsDialog.qml"); }

// Focus and navigation are independent, and either pointer may be null. Without an appointment id
// the calendar still opens on the day of start, but no focus is requested and cloudBookingId goes
// unused.
void openCalendarAt(const BookingInboxDeps& deps, std::optional<std::int64_t> appointmentId, QDateTime start,
                    std::optional<QString> cloudBookingId) {
    if (deps.focus && appointmentId)
        deps.focus->request(appointmentId, start.toLocalTime(), std::move(cloudBookingId));
    if (deps.navigation)
        deps.navigation->go(QStringLiteral("/appointments"), QVariant(start.toLocalTime()));
}

QCoro::Task<> showBookingRequestDetail(BookingInboxDeps deps, std::int64_t requestId) {
    // The callback has to exist before the view model, whose constructor takes it, yet it must be
    // able to close that view model. This shared slot is filled in after construction. It holds a
    // QPointer, so the callback kept inside the view model does not own it, and the slot reads
    // null once the view model is deleted.
    auto* vmSlot = new QPointer<BookingRequestDetailViewModel>();
    std::shared_ptr<QPointer<BookingRequestDetailViewModel>> self(vmSlot);
    BookingRequestDecisions::ToCalendar toCalendar = [deps, self](std::optional<std::int64_t> appointmentId, QDateTime start,
                                                                  QString cloudBookingId) {
        // Closing first is possible because closeRequested is wired to deleteLater: the view
        // model, which stores this callback, is still there while the rest of it runs.
        if (*self)
            (*self)->close();
        openCalendarAt(deps, appointmentId, start,
                       cloudBookingId.isEmpty() ? std::nullopt : std::optional<QString>(cloudBookingId));
    };
    auto* vm = new BookingRequestDetailViewModel(deps.services, *deps.queries, deps.ports, std::move(toCalendar), requestId);
    *self = vm;
    QObject::connect(vm, &BookingRequestDetailViewModel::closeRequested, vm, &QObject::deleteLater);
    co_await showOwned(deps.services->dialogs, inboxUrl("BookingRequestDetailDialog.qml"), vm);
}

QCoro::Task<> showConfirmedBooking(BookingInboxDeps deps, std::int64_t relatedId, std::optional<QString> bellType,
                                   std::optional<QString> title) {
    const std::shared_ptr<AppointmentRepository> repository = deps.appointments;
    ConfirmedBookingViewModel::Load load = [repository](std::int64_t id) { return repository->fetchById(id); };
    // A found appointment opens its own day with focus on it; without one the calendar route is
    // opened with no date.
    ConfirmedBookingViewModel::Open open = [deps](const std::optional<AppointmentDto>& appointment) {
        if (appointment) {
            openCalendarAt(deps, appointment->id, appointment->scheduledAt, std::nullopt);
        } else if (deps.navigation) {
            deps.navigation->go(QStringLiteral("/appointments"));
        }
    };
    auto* vm = new ConfirmedBookingViewModel(deps.services, std::move(load), std::move(open), relatedId,
                                             std::move(bellType), std::move(title));
    QObject::connect(vm, &ConfirmedBookingViewModel::closeRequested, vm, &QObject::deleteLater);
    co_await showOwned(deps.services->dialogs, inboxUrl("ConfirmedBookingDialog.qml"), vm);
}

// now_ is filled by calling the member words_, not the parameter, which has been moved from by
// then. This relies on words_ being declared before now_ in the class. The function must not be
// empty, since it is called at once.
RequestQuestionModel::RequestQuestionModel(std::function<RequestQuestionTexts()> words, QObject* parent)
    : QObject(parent), words_(std::move(words)), now_(words_()) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, [this] {
        now_ = words_();
        emit changed();
    });
}

// False covers a missing host, a dismissed dialog and a refusal alike, so an override needs an
// explicit true from the dialog.
QCoro::Task<bool> askRequestOverride(std::shared_ptr<const ScreenServices> services,
                                     std::function<RequestQuestionTexts()> words) {
    if (!services->dialogs)
        co_return false;
    auto* question = new RequestQuestionModel(std::move(words));
    QPointer<RequestQuestionModel> guard(question);
    QVariantMap properties;
    properties.insert(QStringLiteral("words"), QVariant::fromValue(question));
    const QVariant answer = co_await services->dialogs->showAt(inboxUrl("RequestOverrideDialog.qml"), std::move(properties));
    if (guard)
        guard->deleteLater();
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<std::optional<SamePhoneChoice>> askWhoIsBooking(std::shared_ptr<const ScreenServices> services,
                                                            std::vector<SamePhoneCustomer> candidates) {
    if (!services->dialogs)
        co_return std::nullopt;
    auto* vm = new SamePhoneDialogModel();
    QPointer<SamePhoneDialogModel> guard(vm);
    // The words are passed as a function rather than as finished strings, so the model can ask for
    // them when it needs them.
    vm->setUp(
        [] {
            RequestQuestionTexts words = whoIsBookingTexts();
            return SamePhoneDialogModel::Words{std::move(words.title), std::move(words.message), std::move(words.confirm)};
        },
        std::move(candidates), true);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer = co_await services->dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/customers/presentation/SamePhoneDialog.qml")), std::move(properties));
    if (guard)
        guard->deleteLater();
    // An answer that holds no map converts to an empty one, so a dismissed dialog falls through
    // both checks to nullopt. An existing customer is tested first: a map with customerId 42
    // yields UseExistingCustomer{42}, whatever differentPerson says.
    const QVariantMap chosen = answer.toMap();
    if (chosen.contains(QStringLiteral("customerId")))
        co_return SamePhoneChoice{UseExistingCustomer{chosen.value(QStringLiteral("customerId")).toLongLong()}};
    if (chosen.value(QStringLiteral("differentPerson")).toBool())
        co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
    co_return std::nullopt;
}

} // namespace glimmerpad::appointment
