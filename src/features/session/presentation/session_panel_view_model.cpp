/*
 * Drives the session popover: its texts come from the shared current-session store, and its flows
 * open a session, move cash, set a starting float and show the close-out report. Each change of
 * the store starts a summary read and signals the view, so only the summary and the reconciliation
 * flag are kept here. The flows are coroutines that show dialogs and send requests; the shared
 * alive flag they copy can still be read after a wait, even when the panel is gone. Cash movements
 * and the float run under a privilege grant.
 */
#include "features/session/presentation/session_panel_view_model.h"
#include "core/utils/date_time_text.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "features/session/data/current_session_store.h"
#include "features/session/data/session_rules.h"
#include "features/session/presentation/cash_movement_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/count_text.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QUrl>

namespace glimmerpad::session {

namespace {

QVariantMap openDialogProperties(const QString& prefilled) {
    return {{QStringLiteral("prefilled"), prefilled}};
}

QVariantMap numpadProperties(const QString& title, const QString& subtitle) {
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

// Carries the same keys and the same "view" mode that a row of the close-out history passes to
// "/session".
QVariantMap closeoutViewValue(std::int64_t sessionId) {
    return {{QStringLiteral("mode"), QStringLiteral("view")}, {QStringLiteral("sessionId"), qint64(sessionId)}};
}

QVariantMap movementDialogProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

SessionPanelViewModel::SessionPanelViewModel(SessionScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // The texts are put together when they are read, so signalling is enough to show them in the
    // new language.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    if (services_.current)
        connect(services_.current, &CurrentSessionStore::changed, this, [this] {
            // Does not wait for the reply: the signal below shows the new session state at once,
            // and a second one follows when the summary arrives.
            readSummary();
            emit changed();
        });
}

// Makes a new repository on each call, so a privilege scope set on one of them does not carry over
// to the next request.
SessionRepository SessionPanelViewModel::repository() const {
    return SessionRepository(services_.screen.requireClient());
}

// A session that the store still holds but that has been closed counts as not open. The texts
// below read the session's fields without a further check, and rely on this having returned true.
bool SessionPanelViewModel::sessionOpen() const {
    return services_.current && services_.current->session() && services_.current->session()->isOpen();
}

QString SessionPanelViewModel::headerText() const {
    if (!sessionOpen())
        return tr3("Off", "未開班", "未开班");
    const SessionDto& s = *services_.current->session();
    return tr3("Session #", "班次 #", "班次 #") + QString::number(s.id) + QStringLiteral(" · ") +
           formatBusinessDate(s.businessDate, activeLanguage());
}

QString SessionPanelViewModel::openedText() const {
    if (!sessionOpen())
        return tr3("Start a session to enable orders and checkout.", "開班後即可開單與結帳。",
                   "开班后即可开单与结账。");
    const QDateTime at = services_.current->session()->openedAt.toLocalTime();
    return tr3("Opened ", "開班 ", "开班 ") + timeText(at.time(), activeLanguage());
}

QString SessionPanelViewModel::summaryText() const {
    // A summary belongs to one session: if the one held is for session 11 and session 12 is now
    // open, the line stays empty until the summary of 12 arrives.
    if (!sessionOpen() || !summary_ || summaryFor_ != services_.current->session()->id)
        return QString();
    // The count texts end in their own separator, so the revenue is appended directly.
    return countText(summary_->ticketCount, QStringLiteral("%1 ticket · "), QStringLiteral("%1 tickets · "),
                     QStringLiteral("%1 筆 · "), QStringLiteral("%1 笔 · ")) +
           utils::formatCents(summary_->netRevenue.cents());
}

bool SessionPanelViewModel::setFloatShown() const {
    return sessionOpen() && !services_.current->session()->startingFloat;
}

void SessionPanelViewModel::readSummary() {
    const auto id = services_.current ? services_.current->openSessionId() : std::nullopt;
    // With no open session the old figures are dropped and no request is sent.
    if (!id) {
        summary_.reset();
        return;
    }
    // The lambda captures nothing and gets all it needs as parameters, because those are copied
    // into the coroutine's frame while the closure itself is gone once this method returns.
    auto task = [](SessionPanelViewModel* self, std::shared_ptr<bool> alive, std::int64_t sessionId) -> QCoro::Task<> {
        try {
            const SessionSummaryDto summary = co_await self->repository().fetchSummary(sessionId);
            // Checked before the panel is touched, since it may have been destroyed during the
            // read.
            if (!*alive)
                co_return;
            self->summary_ = summary;
            // Set together with the summary, as the summary text is shown only when this id
            // matches the open session.
            self->summaryFor_ = sessionId;
            emit self->changed();
        } catch (const std::exception& e) {
            // A failed read is only logged; a summary held from before stays.
            if (*alive)
                qDebug().noquote() << "[SessionPanel] summary failed:" << e.what();
        }
    };
    // Nobody awaits this task: a QCoro task starts at the call and runs on by itself.
    task(this, alive_, *id);
}

void SessionPanelViewModel::refresh() {
    auto task = [](SessionPanelViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        // Starts as false, so a failed settings read turns reconciliation off rather than keeping
        // the former value: if it was true, the comparison below sees a change and signals it.
        bool reconciliation = false;
        try {
            const auto fetchCloseoutSettingsResult = co_await self->repository().fetchCloseoutSettings();
            reconciliation = fetchCloseoutSettingsResult.cashReconciliation;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[SessionPanel] settings failed:" << e.what();
        }
        if (!*alive)
            co_return;
        if (reconciliation != self->reconciliation_) {
            self->reconciliation_ = reconciliation;
            emit self->changed();
        }
        // Reached after a failed settings read as well, so the summary does not depend on the
        // settings.
        self->readSummary();
    };
    task(this, alive_);
}

// Runs in three steps: reads the last counted cash as a suggestion, asks for the float in a
// dialog, then sends the open request. Failing at the first step costs only the suggestion.
QCoro::Task<> SessionPanelViewModel::openSessionFlow() {
    const std::shared_ptr<bool> alive = alive_;
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        co_return;
    QString prefilled;
    try {
        const std::optional<Money> previous = co_await repository().fetchPreviousFloat();
        // Leaves a plain number for the input field: "$1,250.50" becomes "1250.50".
        if (previous)
            prefilled = utils::formatCents(previous->cents()).remove(u'$').remove(u',');
    } catch (const std::exception& e) {
        // The drawer can still be opened: staff type the float themselves.
        qDebug().noquote() << "[SessionPanel] previous float failed:" << e.what();
        if (*alive && services_.screen.toast)
            services_.screen.toast->warning(tr3("Couldn't read the last counted cash; enter the starting cash.",
                                                "無法讀取上次點算的現金，請自行輸入備用金。",
                                                "无法读取上次点算的现金，请自行输入备用金。"));
    }
    if (!*alive)
        co_return;
    const QVariant answer = co_await dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/OpenSessionDialog.qml")),
        openDialogProperties(prefilled));
    // An invalid or null answer means the dialog gave no result, and the flow ends before anything
    // is sent.
    if (!*alive || !answer.isValid() || answer.isNull())
        co_return;
    // The float is optional: when no amount comes out of the answer the session is opened without
    // one, and the breadcrumb below words that case separately.
    const std::optional<Money> startingFloat = parseCashAmount(answer.toString(), true);
    // Asked for after the dialog, so the session is opened for whoever is signed in on confirming
    // and not for who was when the flow began.
    const std::optional<std::int64_t> staffId = services_.staffId();
    try {
        const SessionDto opened = co_await repository().open(staffId, startingFloat);
        services_.breadcrumb("session_opened", "dashboard",
                             startingFloat ? QStringLiteral("Opened session #%1 with starting float %2")
                                                 .arg(opened.id)
                                                 .arg(logDollars(*startingFloat))
                                           : QStringLiteral("Opened session #%1 without a starting float").arg(opened.id),
                             startingFloat ? std::optional<std::int64_t>(startingFloat->cents()) : std::nullopt);
        if (*alive && services_.screen.toast)
            services_.screen.toast->success(tr3("Session opened", "已開班", "已开班"));
    } catch (const std::exception& e) {
        // Taken inside the handler, where the exception is still current; both the report and the
        // choice of message below use it.
        const std::exception_ptr failure = std::current_exception();
        qDebug().noquote() << "openSession failed:" << e.what();
        services_.reportFailure("checkout_interrupted", std::string("openSession failed: ") + e.what(),
                                {{"kind", typeid(e).name()}}, failure);
        // A session another device opened meanwhile shows up: the refusal changed nothing here.
        if (services_.current)
            services_.current->check();
        // HTTP status 409, a conflict, is told as a session that is already open; any other
        // failure gets the general message to try again.
        if (*alive && services_.screen.toast)
            services_.screen.toast->error(network::replyStatus(failure) == 409
                                              ? tr3("A session is already open", "已經開班了", "已经开班了")
                                              : tr3("Could not open the session. Please try again.",
                                                    "開班失敗，請再試一次。", "开班失败，请再试一次。"));
    }
}

// Shows the cash movement dialog once the privilege is granted. The session id is fixed before the
// privilege is asked for, so the movement belongs to the session that was open when the flow
// began, even if the store changes meanwhile.
QCoro::Task<> SessionPanelViewModel::cashInOutFlow() {
    const std::shared_ptr<bool> alive = alive_;
    const auto id = services_.current ? services_.current->openSessionId() : std::nullopt;
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!id || !dialogs)
        co_return;
    // The action works on copies and does not capture this, so it does not need the panel while
    // the dialog is up.
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = *id;
    // A named action: GCC 12 destroys a closure made inside a co_await expression twice.
    const SessionScreenServices::PrivilegedAction action = [services, sessionId, dialogs](staff::PrivilegeGrant grant) {
        // Decaying the types strips the const of the captured values, which gives plain by-value
        // parameters that live in the coroutine's frame for as long as the dialog is open.
        return [](std::decay_t<decltype(services)> services, std::decay_t<decltype(sessionId)> sessionId,
                  std::decay_t<decltype(dialogs)> dialogs, staff::PrivilegeGrant grant) -> QCoro::Task<> {
            // Created without a parent, so it is deleted by hand below; the guarded pointer turns
            // null if something else deletes it while the dialog shows.
            QPointer<CashMovementDialogViewModel> vm = new CashMovementDialogViewModel(services, sessionId, grant);
            co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/CashMovementDialog.qml")),
                movementDialogProperties(vm.data()));
            // Deletion waits for the event loop, so the model is not destroyed in the middle of a
            // call that is still using it.
            if (vm)
                vm->deleteLater();
        }(services, sessionId, dialogs, std::move(grant));
    };
    // Awaited, so the local action and what it captured stay alive until the privileged work is
    // over.
    co_await services.withPrivilege(Permission::manageCashMovement, action);
}

// Sets the float of a session that was opened without one. It has the same shape as the cash
// movement flow, but its dialog only returns an amount and the request is sent from here.
QCoro::Task<> SessionPanelViewModel::setFloatFlow() {
    const std::shared_ptr<bool> alive = alive_;
    const auto id = services_.current ? services_.current->openSessionId() : std::nullopt;
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!id || !dialogs)
        co_return;
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = *id;
    // A named action: GCC 12 destroys a closure made inside a co_await expression twice.
    const SessionScreenServices::PrivilegedAction action = [services, sessionId, dialogs](staff::PrivilegeGrant grant) {
        return [](std::decay_t<decltype(services)> services, std::decay_t<decltype(sessionId)> sessionId,
                  std::decay_t<decltype(dialogs)> dialogs, staff::PrivilegeGrant grant) -> QCoro::Task<> {
            const QVariant cents = co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/StartingFloatDialog.qml")),
                numpadProperties(tr3("Starting cash float", "開班備用金", "开班备用金"),
                                 tr3("No float counted yet for this session.", "此班次為自動開班，尚未清點備用金。",
                                     "此班次为自动开班，尚未清点备用金。")));
            // Leaving the dialog without an amount sends nothing, so the session stays without a
            // float.
            if (!cents.isValid() || cents.isNull())
                co_return;
            // The dialog answers in whole cents: 20000 stands for 200 dollars.
            const Money amount = Money::fromCents(cents.toLongLong());
            try {
                SessionRepository repo(services.screen.requireClient());
                // The grant is put on the requests of this local repository only, and has to be
                // set before the save below so that the save carries it.
                repo.scope = [grant](network::ApiRequest& r) { grant.apply(r); };
                co_await repo.setStartingFloat(sessionId, amount);
                services.breadcrumb("starting_float_set", "dashboard",
                                    QStringLiteral("Set the starting float to %1 for session #%2")
                                        .arg(logDollars(amount))
                                        .arg(sessionId),
                                    amount.cents());
            } catch (const std::exception& e) {
                // The report names the exception's type but leaves out its message; the reason and
                // the screen go along as separate fields.
                services.reportFailure("error",
                                       std::string("set starting float failed (") + typeid(e).name() + ")",
                                       [] {
                                           return nlohmann::ordered_json{
                                               {"reason", "session_set_starting_float_failed"},
                                               {"screen", "session_badge"}};
                                       }(),
                                       std::current_exception());
                if (services.screen.toast)
                    services.screen.toast->error(
                        tr3("Couldn't save the starting float.", "備用金儲存失敗。", "备用金保存失败。"));
            }
        }(services, sessionId, dialogs, std::move(grant));
    };
    co_await services.withPrivilege(Permission::manageCashMovement, action);
}

// Opens the report straight away for staff who hold the permission; others have to be granted it
// first. A refusal or a missing elevation service ends the flow with nothing opened.
QCoro::Task<> SessionPanelViewModel::closeoutReportFlow() {
    const auto id = services_.current ? services_.current->openSessionId() : std::nullopt;
    if (!id || !services_.openOver)
        co_return;
    // The elevation, when one is needed, is bound to the report's route and ends when it is left.
    if (!services_.can(Permission::viewCloseoutReport)) {
        if (!services_.elevate)
            co_return;
        const std::shared_ptr<bool> alive = alive_;
        const auto granted = co_await services_.elevate(Permission::viewCloseoutReport, QStringLiteral("/session"));
        if (!*alive || !granted)
            co_return;
    }
    // Uses the id read at the start, so the report is for the session that was open before any
    // elevation was asked for.
    services_.openOver(QStringLiteral("/session"), closeoutViewValue(*id));
}

} // namespace glimmerpad::session
