#include "features/ticket/presentation/ticket_reversal_dialogs.h"

#include "core/observability/obs_event.h"
#include "features/ticket/presentation/void_dialog_view_model.h"
#include "features/ticket/presentation/void_flow.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/deposit_refund.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::ticket {

namespace {

QUrl ownDialog(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/") + QString::fromLatin1(file));
}

QVariantMap withVm(QObject* vm) {
    QVariantMap m;
    m.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    return m;
}

QVariantMap doneMessage(const QString& text) {
    QVariantMap button;
    button.insert(QStringLiteral("key"), QStringLiteral("reversalMessageDone"));
    button.insert(QStringLiteral("label"), tr3(QStringLiteral("Done"), QStringLiteral("完成"), QStringLiteral("完成")));
    button.insert(QStringLiteral("value"), true);
    button.insert(QStringLiteral("filled"), true);
    QVariantMap m;
    m.insert(QStringLiteral("title"), QString());
    m.insert(QStringLiteral("message"), text);
    m.insert(QStringLiteral("buttons"), QVariantList{button});
    m.insert(QStringLiteral("dismissible"), false);
    return m;
}

void toastOn(const QPointer<AppToast>& toast, const QString& kind, const QString& text) {
    if (!toast)
        return;
    if (kind == QLatin1String("success"))
        toast->success(text);
    else if (kind == QLatin1String("warning"))
        toast->warning(text);
    else
        toast->error(text);
}

QString notAvailableYet() {
    return tr3(QStringLiteral("This isn't available on this device yet."), QStringLiteral("此裝置尚未提供這項功能。"),
               QStringLiteral("此设备尚未提供这项功能。"));
}

QCoro::Task<bool> openVoid(TicketReversalDeps deps, std::int64_t ticketId) {
    KitDialogs* dialogs = deps.services.dialogs;
    auto repo = std::make_shared<TicketRepository>([s = deps.services] { return s.requireClient(); });
    const models::TicketWithDetails ticket = co_await repo->fetchTicket(ticketId);

    auto open = std::make_shared<bool>(true);
    const QPointer<AppToast> toast = deps.services.toast;
    auto terminal = deps.terminal;
    VoidFlowPorts ports;
    ports.card.repo = repo;
    ports.card.showing = [open] { return *open; };
    ports.card.terminalConfigured = [terminal] {
        return terminal && terminal->selector && terminal->selector->paymentTerminal() != nullptr;
    };
    ports.card.runTerminal = [terminal, toast, ticketId](Money amount, QString holdKey, QString purpose,
                                                         terminal::ReversalType type) {
        return terminal->reversals->driveCardReversal(
            terminal->host, [toast](const QString& text) { toastOn(toast, QStringLiteral("error"), text); }, amount,
            std::move(holdKey), std::move(purpose), ticketId, type);
    };
    ports.card.acknowledge = [dialogs](QString message) -> QCoro::Task<> {
        if (dialogs)
            co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/terminal/presentation/PayoutMessageDialog.qml")),
                                     doneMessage(message));
    };
    ports.card.errorToast = [toast](QString text) { toastOn(toast, QStringLiteral("error"), text); };
    ports.actor = deps.actor;
    ports.newKey = [] { return QString::fromStdString(obs::newUuid()); };
    ports.askRetry = [dialogs](QString message) -> QCoro::Task<bool> {
        if (!dialogs)
            co_return false;
        co_return co_await dialogs->askRetryRecording(std::move(message));
    };
    ports.toast = [toast](QString kind, QString text) { toastOn(toast, kind, text); };
    const ScreenServices services = deps.services;
    ports.report = [services](obs::ObsEventDraft draft) { services.file(std::move(draft)); };
    auto flow = std::make_shared<VoidFlow>(ticket, std::move(ports));

    VoidDialogInputs in;
    auto confirmed = std::make_shared<bool>(false);
    in.voidTicket = [flow, confirmed](QString reason, std::optional<std::int64_t> cents) -> QCoro::Task<bool> {
        const bool ok = co_await flow->confirm(std::move(reason), cents);
        if (ok)
            *confirmed = true;
        co_return ok;
    };
    if (flow->mayOweDepositDecision())
        in.depositLookup = [flow] { return flow->lookupDeposit(); };
    in.depositPrompt = [dialogs](VoidDepositDecisionPreview preview) -> QCoro::Task<std::optional<std::int64_t>> {
        if (!dialogs)
            co_return std::nullopt;
        auto* model = new DepositRefundDialogModel();
        model->setKind(DepositRefundDialogModel::VoidTicket);
        model->setRemainingCents(static_cast<int>(preview.remainingCents));
        model->setDepositStatus(preview.depositStatus.value_or(QString()));
        model->setCreditedCents(static_cast<int>(preview.creditedCents));
        model->setCanRefund(preview.canRefund);
        model->setShowLaterNote(preview.mode == QLatin1String("cancel"));
        const QVariantMap props = withVm(model);
        const QVariant answer = co_await dialogs->show(QStringLiteral("DepositRefundDialog.qml"), props);
        model->deleteLater();
        if (!answer.isValid() || answer.isNull())
            co_return std::nullopt;
        co_return answer.toLongLong();
    };
    in.giveBack = [flow] { return flow->loadGiveBack(); };
    in.toast = [toast](QString kind, QString text) { toastOn(toast, kind, text); };

    auto* vm = new VoidDialogViewModel(std::move(in));
    vm->start();
    if (dialogs)
        co_await dialogs->showAt(ownDialog("VoidTicketDialog.qml"), withVm(vm));
    *open = false;
    vm->deleteLater();
    co_return *confirmed;
}

} // namespace

QCoro::Task<bool> openTicketReversal(TicketReversalDeps deps, std::int64_t ticketId, QString flow) {
    if (flow == QLatin1String("void"))
        co_return co_await openVoid(std::move(deps), ticketId);
    toastOn(deps.services.toast, QStringLiteral("error"), notAvailableYet());
    co_return false;
}

} // namespace glimmerpad::ticket
