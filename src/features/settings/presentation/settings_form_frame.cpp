#include "features/settings/presentation/settings_form_frame.h"

#include "core/observability/obs_event.h"
#include "features/settings/data/catalogue_queries.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"

#include <QPointer>

#include <algorithm>

namespace glimmerpad::settings {

utils::DetachedFailure fileAsCrash(const ScreenServices& services) {
    return [services](std::exception_ptr error) {
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = obs::failureText(error);
        draft.error = error;
        services.file(std::move(draft));
    };
}

QCoro::Task<LeaveAnswer> askAboutUnsavedChanges(KitDialogs* dialogs) {
    if (!dialogs)
        co_return LeaveAnswer::discard;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/UnsavedChangesDialog.qml"));
    const QVariantMap none;
    const QVariant answer = co_await dialogs->showSettings(url, none);
    const QString picked = answer.toString();
    if (picked == u"save")
        co_return LeaveAnswer::save;
    co_return picked == u"discard" ? LeaveAnswer::discard : LeaveAnswer::stay;
}

SettingsForm::SettingsForm(ScreenServices services, std::function<void()> changed)
    : services_(std::move(services)), changed_(std::move(changed)) {}

SettingsForm::~SettingsForm() { *alive_ = false; }

QString SettingsForm::loadError() const { return loadFailure_ ? errorTextForStaff(loadFailure_) : QString(); }

void SettingsForm::start(QCoro::Task<> step) const { utils::detach(std::move(step), fileAsCrash(services_)); }

void SettingsForm::askBeforeLeaving(boot::ShellNavigation* navigation, std::function<QCoro::Task<>()> save) {
    leaveHold_.reset();
    if (navigation)
        leaveHold_ = navigation->askBeforeLeaving([this, save] { return mayLeave(save); });
}

QCoro::Task<bool> SettingsForm::mayLeave(std::function<QCoro::Task<>()> save) {
    if (!draft_.unsaved())
        co_return true;
    const std::shared_ptr<bool> alive = alive_;
    const ScreenServices services = services_;
    const LeaveAnswer answer = co_await askAboutUnsavedChanges(services.dialogs);
    if (!*alive || answer == LeaveAnswer::discard)
        co_return true;
    if (answer == LeaveAnswer::stay)
        co_return false;
    try {
        co_await save();
    } catch (...) {
        fileAsCrash(services)(std::current_exception());
        co_return !*alive;
    }
    co_return !*alive || !draft_.unsaved();
}

QCoro::Task<> SettingsForm::save(std::function<QCoro::Task<>()> write, std::function<QString()> done) {
    const std::shared_ptr<bool> alive = alive_;
    saving_ = true;
    changed_();
    try {
        co_await write();
    } catch (...) {
        if (*alive) {
            saving_ = false;
            changed_();
        }
        throw;
    }
    if (!*alive)
        co_return;
    saving_ = false;
    draft_.markStored();
    changed_();
    if (AppToast* toast = services_.toast)
        toast->success(done());
}

QCoro::Task<> SettingsForm::scanAndPick(std::function<QCoro::Task<QStringList>()> scan, std::function<QString()> none,
                                        std::function<QString()> title, bool takeLone, std::function<void(QString)> take) {
    const std::shared_ptr<bool> alive = alive_;
    scanning_ = true;
    changed_();
    QStringList found;
    try {
        found = co_await scan();
    } catch (...) {
        if (*alive) {
            scanning_ = false;
            changed_();
        }
        throw;
    }
    if (!*alive)
        co_return;
    scanning_ = false;
    changed_();
    if (found.isEmpty()) {
        if (AppToast* toast = services_.toast)
            toast->error(none());
        co_return;
    }
    if (takeLone && found.size() == 1) {
        take(found.front());
        co_return;
    }
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    std::vector<KitDialogs::PickerOption> options;
    for (const QString& a : found)
        options.push_back({a, a, QString()});
    const QString heading = title();
    const std::optional<QString> picked = co_await dialogs->pickSettingsOption(std::move(options), heading);
    if (picked && *alive)
        take(*picked);
}

GuardedMutation settingsWrite(const ScreenServices& services, std::string reason, QString failureMessage,
                              nlohmann::ordered_json context, std::function<bool()> mounted, SettingsWriteNotice notice) {
    const ScreenServices s = services;
    GuardedMutation m;
    m.failureMessage = std::move(failureMessage);
    m.eventContext = std::move(context);
    m.reason = std::move(reason);
    const QPointer<AppToast> toast = s.toast;
    m.show = [toast, notice](const QString& text) {
        if (!toast)
            return;
        if (notice == SettingsWriteNotice::saveFailed)
            showSaveFailedToast(toast, text);
        else
            toast->error(text);
    };
    m.mounted = std::move(mounted);
    m.report = mutationReportOn(s);
    return m;
}

ListOrderSave::ListOrderSave(std::function<QCoro::Task<bool>(std::vector<qint64>)> send, std::function<void()> reread)
    : send_(std::move(send)), reread_(std::move(reread)) {}

ListOrderSave::~ListOrderSave() { *alive_ = false; }

bool ListOrderSave::move(int from, int to) {
    const int n = static_cast<int>(order_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    const qint64 id = order_[static_cast<std::size_t>(from)];
    order_.erase(order_.begin() + from);
    order_.insert(order_.begin() + to, id);
    return true;
}

void ListOrderSave::follow(const std::vector<qint64>& active, bool settled) {
    if (showStored_ && settled) {
        showStored_ = false;
        order_ = active;
        return;
    }
    std::vector<qint64> kept;
    for (qint64 id : order_)
        if (std::find(active.begin(), active.end(), id) != active.end())
            kept.push_back(id);
    for (qint64 id : active)
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            kept.push_back(id);
    order_ = std::move(kept);
}

void ListOrderSave::save() {
    if (saving_) {
        pending_ = true;
        return;
    }
    run();
}

QCoro::Task<> ListOrderSave::run() {
    const auto alive = alive_;
    saving_ = true;
    pending_ = false;
    std::vector<qint64> order = order_;
    const bool ok = co_await send_(std::move(order));
    if (!*alive)
        co_return;
    saving_ = false;
    if (ok && pending_) {
        run();
        co_return;
    }
    pending_ = false;
    if (ok)
        co_return;
    showStored_ = true;
    reread_();
}

FormPageLeave::FormPageLeave(std::function<void()> left) : left_(std::move(left)) {}

FormPageLeave::~FormPageLeave() { *alive_ = false; }

void FormPageLeave::leave(KitDialogs* dialogs, std::function<QCoro::Task<bool>()> save) {
    if (asking_)
        return;
    if (!draft_.unsaved()) {
        left_();
        return;
    }
    utils::detach(leaveNow(dialogs, std::move(save)), {});
}

QCoro::Task<> FormPageLeave::leaveNow(KitDialogs* dialogs, std::function<QCoro::Task<bool>()> save) {
    const std::shared_ptr<bool> alive = alive_;
    asking_ = true;
    const LeaveAnswer answer = co_await askAboutUnsavedChanges(dialogs);
    if (!*alive)
        co_return;
    asking_ = false;
    if (answer == LeaveAnswer::discard)
        left_();
    else if (answer == LeaveAnswer::save)
        co_await save();
}

FormPageSave::FormPageSave(std::function<void()> changed, std::function<void()> saved, std::function<void()> left)
    : FormPageLeave(std::move(left)), changed_(std::move(changed)), saved_(std::move(saved)) {}

FormPageSave::~FormPageSave() { *alive_ = false; }

QCoro::Task<bool> showFormPage(KitDialogs* dialogs, QUrl page, QPointer<QObject> form) {
    if (!dialogs || !form)
        co_return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(form.data()));
    const QVariant answer = co_await dialogs->showSettings(page, properties);
    if (form)
        form->deleteLater();
    co_return answer.isValid() && !answer.isNull();
}

QString choiceReadState(const CatalogueReadBase* read) {
    if (!read)
        return QStringLiteral("loading");
    if (read->hasValue() && !read->failed())
        return QStringLiteral("ready");
    return read->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString choiceReadError(const CatalogueReadBase* read) {
    if (!read || !read->failed())
        return QString();
    return errorTextForStaff(read->failure());
}

} // namespace glimmerpad::settings
