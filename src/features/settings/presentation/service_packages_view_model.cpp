/*
 * Keeps one query of package or certificate definitions and turns its value into the texts, state
 * and cards a screen reads. Adding, editing and toggling run as coroutines that pass through a
 * permission step, then open the form or ask for confirmation, and then write through a repository
 * made for that write. The writes don't touch the held list: the query watches the packages domain
 * and brings new rows in itself. Both modes share this code, and the mode picks the query, the
 * fetch and the wording. Coroutines can outlast this object, so they hold a shared flag that the
 * destructor clears.
 */
#include "features/settings/presentation/service_packages_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>

namespace glimmerpad::settings {

namespace {

// The icon name is read as Latin-1, so it has to stay plain; the text may hold any characters.
QVariantMap packageChip(const char* icon, const QString& text) {
    return QVariantMap{{"icon", QString::fromLatin1(icon)}, {"text", text}};
}

QString packageActionFailedText() {
    return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。");
}

} // namespace

// The query is wired up completely before the first reload, so that a change from that read
// already reaches the cards.
ServicePackagesViewModel::ServicePackagesViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    definitions_ = new QueryOf<ServicePackageList>(
        deps_.certificateMode ? QStringLiteral("giftCertificateDefinitions") : QStringLiteral("servicePackageDefinitions"),
        this);
    // The fetch captures copies of the client and the mode instead of this object, so a read in
    // flight depends on neither the view model nor its deps.
    const auto client = deps_.services.client;
    const bool certificates = deps_.certificateMode;
    definitions_->setFetch([client, certificates] {
        return ServicePackageAdminRepository(client).list(true, certificates);
    });
    // This is what refreshes the cards after a write, as persist and confirmToggle never call
    // reload themselves.
    definitions_->watch(deps_.services, {data::DataDomain::packages});
    connect(definitions_, &Query::changed, this, &ServicePackagesViewModel::changed);
    // Texts and chips are built in the active language on each read, so a language change only has
    // to announce that they differ.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    definitions_->reload();
}

// The flag lives on in the coroutines that copied the pointer, so they can still read it, and find
// false, once this object is gone.
ServicePackagesViewModel::~ServicePackagesViewModel() {
    *alive_ = false;
}

QString ServicePackagesViewModel::title() const {
    return deps_.certificateMode ? tr3("Gift Certificate", "服務券", "服务券") : tr3("Service Packages", "服務套餐", "服务套餐");
}

QString ServicePackagesViewModel::subtitle() const {
    return deps_.certificateMode
               ? tr3("One-time service certificates sold by serial number", "以序號販售的單次服務券", "按序号销售的单次服务券")
               : tr3("Bundle sessions and sell at a discount", "組合多次服務並享優惠價", "组合多次服务并享优惠价");
}

QString ServicePackagesViewModel::addTooltip() const {
    return deps_.certificateMode ? tr3("Add Gift Certificate", "新增服務券", "新增服务券") : tr3("Add Package", "新增套餐", "新增套餐");
}

QString ServicePackagesViewModel::emptyText() const {
    return deps_.certificateMode ? tr3("No Gift Certificates yet.", "尚無服務券。", "尚无服务券。")
                                 : tr3("No service packages yet.", "尚無服務套餐。", "尚无服务套餐。");
}

QString ServicePackagesViewModel::listState() const {
    const auto& v = definitions_->value();
    // A failure counts as the list's state only while nothing was ever read. When a later reload
    // fails, the old value is still there and the rows stay on screen.
    if (definitions_->failed() && !v)
        return QStringLiteral("error");
    if (!v)
        return QStringLiteral("loading");
    return v->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

// Depends on the failure alone, so it can hold words while listState still says "rows".
QString ServicePackagesViewModel::errorText() const {
    if (!definitions_->failed())
        return QString();
    return definitions_->errorText();
}

// Certificates get no chips. "value" and "period" have their own branches, and every other type is
// described as a session package. For example, 10 sessions with 90 valid days give "10× sessions"
// and "90d valid".
QVariantList ServicePackagesViewModel::summaryChips(const ServicePackageDto& d) {
    QVariantList out;
    if (d.isCertificate)
        return out;
    // A missing face value is shown as a zero amount. With a price of 100 and a face value of 120,
    // the chip sells 120 of credit for 100.
    if (d.type == u"value") {
        const QString face = utils::formatMoney(d.faceValue.value_or(Money()).dollars());
        const QString price = utils::formatMoney(d.price.dollars());
        out.append(packageChip("money", tr3(face + " credit for " + price, "售 " + price + " 儲 " + face,
                                            "售 " + price + " 储 " + face)));
        return out;
    }
    if (d.type == u"period") {
        const QString days = QString::number(d.validDays.value_or(0));
        out.append(packageChip("event-repeat", tr3(days + "-day pass", days + " 天效期", days + " 天效期")));
        // Each limit adds a chip only when it is set, so a period package has one to three chips.
        if (d.dailyLimit) {
            const QString n = QString::number(*d.dailyLimit);
            out.append(packageChip("calendar", tr3(n + "/day", n + "/日", n + "/日")));
        }
        if (d.weeklyLimit) {
            const QString n = QString::number(*d.weeklyLimit);
            out.append(packageChip("calendar", tr3(n + "/wk", n + "/週", n + "/周")));
        }
        return out;
    }
    const QString sessions = QString::number(d.totalSessions.value_or(0));
    out.append(packageChip("repeat", tr3(sessions + "× sessions", sessions + " 次", sessions + " 次")));
    // Only an absent validity means no expiry; a stored 0 would read "0d valid".
    if (!d.validDays) {
        out.append(packageChip("infinity", tr3("No expiry", "永不過期", "永不过期")));
    } else {
        const QString days = QString::number(*d.validDays);
        out.append(packageChip("clock", tr3(days + "d valid", "效期 " + days + " 天", "效期 " + days + " 天")));
    }
    return out;
}

QVariantList ServicePackagesViewModel::cards() const {
    QVariantList out;
    const auto& v = definitions_->value();
    if (!v)
        return out;
    // The id goes out as a 64-bit integer but comes back from QML as a double, which is exact for
    // whole numbers up to 2^53.
    for (const ServicePackageDto& d : *v)
        out.append(QVariantMap{{"id", QVariant::fromValue<qlonglong>(d.id)},
                               {"name", d.name},
                               {"price", utils::formatMoney(d.price.dollars())},
                               {"active", d.isActive},
                               {"chips", summaryChips(d)}});
    return out;
}

void ServicePackagesViewModel::reload() {
    definitions_->reload();
}

// The returned task is dropped, so no caller sees its outcome; runAdd therefore catches failures
// itself.
void ServicePackagesViewModel::add() {
    runAdd();
}

void ServicePackagesViewModel::edit(double id) {
    runEdit(static_cast<std::int64_t>(id));
}

void ServicePackagesViewModel::toggle(double id) {
    runToggle(static_cast<std::int64_t>(id));
}

// Returns a copy, because a reload may replace the list while a coroutine is waiting. Empty when
// nothing has been read yet or the id is no longer listed.
std::optional<ServicePackageDto> ServicePackagesViewModel::definition(std::int64_t id) const {
    if (const auto& v = definitions_->value())
        for (const ServicePackageDto& d : *v)
            if (d.id == id)
                return d;
    return std::nullopt;
}

// Goes into the breadcrumb texts, which are English in every language, so it isn't translated.
QString ServicePackagesViewModel::kindWord() const {
    return deps_.certificateMode ? QStringLiteral("gift certificate") : QStringLiteral("service package");
}

// Without a permission step the action counts as run. An exception from the action or the step
// passes through to the caller, which reports it.
QCoro::Task<bool> ServicePackagesViewModel::underPrivilege(Action action) {
    if (!deps_.withPrivilege) {
        co_await action();
        co_return true;
    }
    const bool ran = co_await deps_.withPrivilege(std::move(action));
    co_return ran;
}

QCoro::Task<> ServicePackagesViewModel::runAdd() {
    // The flag is copied before the first wait, since the member itself can't be read once the
    // object is destroyed.
    const auto alive = alive_;
    Action action = [this] { return openForm(std::nullopt); };
    try {
        co_await underPrivilege(std::move(action));
    } catch (...) {
        if (*alive)
            reportError("open", std::current_exception());
    }
}

QCoro::Task<> ServicePackagesViewModel::runEdit(std::int64_t id) {
    const auto alive = alive_;
    std::optional<ServicePackageDto> d = definition(id);
    if (!d)
        co_return;
    // The definition is captured by value, so the form opens with what was listed at the tap even
    // if the list is read again during the permission step.
    Action action = [this, d] { return openForm(d); };
    try {
        co_await underPrivilege(std::move(action));
    } catch (...) {
        if (*alive)
            reportError("open", std::current_exception());
    }
}

QCoro::Task<> ServicePackagesViewModel::openForm(std::optional<ServicePackageDto> initial) {
    if (!deps_.openForm)
        co_return;
    // Taken before `initial` is moved into the form. An id of 0 stands for a new definition and
    // makes persist create instead of update.
    const std::int64_t id = initial ? initial->id : 0;
    ServicePackageFormViewModel::Save save = [this, id](models::Json body) { return persist(std::move(body), id); };
    co_await deps_.openForm(std::move(initial), deps_.certificateMode, std::move(save), this);
}

// What the write and its breadcrumb need is copied out before the first wait. The result tells
// only whether the write succeeded, so it is true even when the view model has gone meanwhile and
// no toast is shown.
QCoro::Task<bool> ServicePackagesViewModel::persist(models::Json body, std::int64_t existingId) {
    const auto alive = alive_;
    const ScreenServices s = deps_.services;
    // Read before the body is moved into the request; a body without a name gives an empty one.
    const QString name = QString::fromStdString(body.value("name", std::string()));
    const QString kind = kindWord();
    const bool certificates = deps_.certificateMode;
    const auto logStep = deps_.logStep;
    std::exception_ptr failure;
    try {
        ServicePackageAdminRepository repository(s.client);
        if (existingId == 0) {
            co_await repository.create(std::move(body));
            if (logStep)
                logStep("service_package_created", "Created " + kind + " " + name);
        } else {
            co_await repository.update(existingId, std::move(body));
            if (logStep)
                logStep("service_package_updated", "Updated " + kind + " " + name);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (*alive) {
            reportError("save", failure);
            if (s.toast)
                s.toast->error(packageActionFailedText());
        }
        // The failure is reported here and not thrown on, so the form learns of it only through
        // false and keeps its entries.
        co_return false;
    }
    if (*alive && s.toast)
        s.toast->success(certificates ? tr3("Gift Certificate saved.", "服務券已儲存。", "服务券已保存。")
                                      : tr3("Package saved.", "套餐已儲存。", "套餐已保存。"));
    co_return true;
}

QCoro::Task<> ServicePackagesViewModel::runToggle(std::int64_t id) {
    const auto alive = alive_;
    std::optional<ServicePackageDto> d = definition(id);
    if (!d)
        co_return;
    Action action = [this, held = *d] { return confirmToggle(held); };
    try {
        co_await underPrivilege(std::move(action));
    } catch (...) {
        if (*alive)
            reportError("toggle_active", std::current_exception());
    }
}

// Works on the copy taken at the tap. The wording, the icon and the value sent all follow from
// that one `active`, so the write matches the question asked: an active definition is asked about
// with "Disable" and sent as false.
QCoro::Task<> ServicePackagesViewModel::confirmToggle(ServicePackageDto d) {
    const auto alive = alive_;
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    const bool certificate = deps_.certificateMode;
    const bool active = d.isActive;
    QString title;
    if (certificate)
        title = active ? tr3("Disable Gift Certificate", "停用服務券", "停用服务券")
                       : tr3("Enable Gift Certificate", "啟用服務券", "启用服务券");
    else
        title = active ? tr3("Disable Package", "停用套餐", "停用套餐") : tr3("Enable Package", "啟用套餐", "启用套餐");
    const QString message =
        active ? tr3("Disable \"" + d.name + "\"?\nIt will no longer be sellable.",
                     "確定要停用「" + d.name + "」嗎？\n停用後將無法銷售。", "确定要停用「" + d.name + "」吗？\n停用后将无法销售。")
               : tr3("Enable \"" + d.name + "\"?\nIt will become sellable again.",
                     "確定要啟用「" + d.name + "」嗎？\n啟用後將可再次銷售。", "确定要启用「" + d.name + "」吗？\n启用后将可再次销售。");
    const QString confirm = active ? tr3("Disable", "停用", "停用") : tr3("Enable", "啟用", "启用");
    const QString icon = active ? QStringLiteral("block") : QStringLiteral("check-circle");
    const bool yes = co_await dialogs->confirmSettings(title, message, confirm, QString(), active, icon);
    // The dialog can stay open for any length of time, so the flag is checked before the deps are
    // read again.
    if (!yes || !*alive)
        co_return;
    const ScreenServices s = deps_.services;
    const auto logStep = deps_.logStep;
    // A failed write is kept and handled below with its own toast, so the catch in runToggle gets
    // only what the permission step or the dialog throws.
    std::exception_ptr failure;
    try {
        ServicePackageAdminRepository repository(s.client);
        co_await repository.setActive(d.id, !active);
        if (logStep)
            logStep(active ? "service_package_deactivated" : "service_package_activated",
                    (active ? QStringLiteral("Deactivated ") : QStringLiteral("Activated ")) + kindWord() + " " + d.name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        reportError("toggle_active", failure);
        if (s.toast)
            s.toast->error(packageActionFailedText());
        co_return;
    }
    if (s.toast)
        s.toast->success(certificate ? tr3("Gift Certificate status updated.", "服務券狀態已更新。", "服务券状态已更新。")
                                     : tr3("Package status updated.", "套餐狀態已更新。", "套餐状态已更新。"));
}

// Writes the failure's text to the debug log and files a warning event. It shows nothing to the
// user; callers add a toast where one is wanted.
void ServicePackagesViewModel::reportError(const char* action, std::exception_ptr error) const {
    qDebug().noquote() << "[ServicePackagesScreen]" << action << "failed:" << QString::fromStdString(obs::failureText(error));
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    // The event carries the error's type name in its message, in the form "service package: save
    // failed (type)", with the same prefix for certificates.
    draft.message = std::string("service package: ") + action + " failed (" + obs::errorTypeName(error) + ")";
    draft.context["reason"] = action;
    draft.context["screen"] = "settings";
    // Moved last, as the lines above still read the error.
    draft.error = std::move(error);
    deps_.services.file(std::move(draft));
}

} // namespace glimmerpad::settings
