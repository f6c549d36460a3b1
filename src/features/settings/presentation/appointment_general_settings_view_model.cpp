/*
 * Holds the working copy of the appointment settings: loadNow fills it, the setters and draft_
 * change it, and saveNow writes it back. Deposit edits first pass ensureDepositAllowed, which may
 * put an elevated grant in held_; saveNow sends its token and ends it. The staff picker stands
 * apart: its ticks_ start from the flags in staff_, and confirmPickerNow writes the differences at
 * once under a grant of its own. The page can be destroyed during a wait, so coroutines keep a
 * copy of alive_ or a QPointer to check before they touch members again.
 */
#include "features/settings/presentation/appointment_general_settings_view_model.h"

#include "core/data/provider_retry.h"
#include "core/network/http/api_error.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/booking_qr_code.h"
#include "features/settings/presentation/deposit_section_texts.h"
#include "features/settings/presentation/store_info_editors.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/day_time_pickers.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::settings {

namespace {

QString daysErrorText() {
    return tr3("Enter a number between 1 and 365.", "請輸入 1 到 365 之間的數字。", "请输入 1 到 365 之间的数字。");
}

// Gives the number only if the whole trimmed text is a decimal integer from 1 to 365: " 30 " gives
// 30, while "", "0", "366" and "7.5" give nothing. setDaysText and saveNow both rely on it, so the
// field and the save agree on what is valid.
std::optional<int> daysOf(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < 1 || v > 365)
        return std::nullopt;
    return v;
}

models::Json oneKey(const char* key, models::Json value) {
    models::Json out = models::Json::object();
    out[key] = std::move(value);
    return out;
}

QString checkDepositText() { return tr3("Check the deposit settings.", "請檢查定金設定。", "请检查定金设置。"); }

QString connectionText() {
    return tr3("Couldn't save. Check the connection to the main device and try again.",
               "無法儲存。請檢查與主機的連線後再試一次。", "无法保存。请检查与主机的连接后再试一次。");
}

} // namespace

// Writes only the differences between the ticks and the flags, for active staff, one request after
// another: first the flags to set, then those to clear. With A flagged, B not, and only B ticked,
// B is set and then A is cleared. A failing update throws out of here, so later writes are not
// sent and earlier ones stay.
QCoro::Task<> applyDepositStaffSelection(staff::StaffRepository& repository, std::vector<staff::StaffDto> staff,
                                         QSet<qint64> ticked, std::optional<QString> actionToken, bool isElevation,
                                         std::function<void()> written) {
    std::vector<std::pair<std::int64_t, bool>> writes;
    for (const auto& s : staff)
        if (s.isActive && ticked.contains(s.id) && !s.bookingDepositRequired)
            writes.emplace_back(s.id, true);
    for (const auto& s : staff)
        if (s.isActive && !ticked.contains(s.id) && s.bookingDepositRequired)
            writes.emplace_back(s.id, false);
    for (const auto& [id, on] : writes) {
        staff::StaffChanges changes;
        changes.bookingDepositRequired = on;
        changes.actionToken = actionToken;
        changes.actionTokenIsElevation = isElevation;
        co_await repository.update(id, std::move(changes));
        // Reached only when the update returned without throwing, so the caller's count holds
        // finished writes and leaves out the one that failed.
        if (written)
            written();
    }
}

AppointmentGeneralSettingsViewModel::AppointmentGeneralSettingsViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    // The draft's own edits are passed on as this object's changed signal, because values such as
    // summary() are computed from the draft.
    connect(&draft_, &DepositSettingsDraft::changed, this, &AppointmentGeneralSettingsViewModel::changed);
    // The label and summary texts are built when they are read, so a new language needs a changed
    // signal to show.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// The flag is shared with the copies held by waiting coroutines. Setting it false here tells them,
// when they resume, that the members are gone.
AppointmentGeneralSettingsViewModel::~AppointmentGeneralSettingsViewModel() {
    *alive_ = false;
    // A grant still held ends once the page is gone.
    endHeld();
}

void AppointmentGeneralSettingsViewModel::setSlotInterval(int minutes) {
    // Only 15, 30 and 60 can come out of this setter; another value, such as 45, becomes 30.
    slotInterval_ = (minutes == 15 || minutes == 60) ? minutes : 30;
    emit changed();
}
void AppointmentGeneralSettingsViewModel::setTimeFormat24h(bool on) { timeFormat24h_ = on; emit changed(); }
void AppointmentGeneralSettingsViewModel::setAutoConfirm(bool on) { autoConfirm_ = on; emit changed(); }
void AppointmentGeneralSettingsViewModel::setGroupBooking(bool on) { groupBooking_ = on; emit changed(); }
void AppointmentGeneralSettingsViewModel::setOnlineBooking(bool on) { onlineBooking_ = on; emit changed(); }
void AppointmentGeneralSettingsViewModel::setHideStaff(bool on) { hideStaff_ = on; emit changed(); }

// Invalid text is kept as typed, with the error beside it, so daysText_ may hold something
// unusable; saveNow therefore parses it again.
void AppointmentGeneralSettingsViewModel::setDaysText(const QString& text) {
    daysText_ = text;
    daysError_ = daysOf(text) ? QString() : daysErrorText();
    emit changed();
}

// True for a role that has the permission, or after a grant was taken for the deposit section. The
// second kind lasts until a save ends, when depositUnlocked_ is cleared.
bool AppointmentGeneralSettingsViewModel::depositEditable() const {
    return depositUnlocked_ || (deps_.holds && deps_.holds(Permission::manageAppointmentModule));
}

// -1 means there is no count to give, which is different from 0, where the count is known and no
// service is marked.
int AppointmentGeneralSettingsViewModel::servicesMarked() const {
    const auto n = depositSelectedServiceCount(services_);
    return n ? static_cast<int>(*n) : -1;
}
QStringList AppointmentGeneralSettingsViewModel::serviceLabels() const { return depositSelectedServiceLabels(services_); }
QString AppointmentGeneralSettingsViewModel::unpricedWarning() const { return depositUnpricedWarning(services_); }
int AppointmentGeneralSettingsViewModel::staffMarked() const {
    const auto n = depositSelectedStaffCount(staff_);
    return n ? static_cast<int>(*n) : -1;
}
QStringList AppointmentGeneralSettingsViewModel::staffNames() const { return depositSelectedStaffNames(staff_); }
// Describes the draft, so edits not yet saved are already part of the text.
QString AppointmentGeneralSettingsViewModel::summary() const { return depositSummary(draft_.toSettings(), use24Hour()); }

// The clock style comes from the injected function, or from the system if none was given. The
// timeFormat24h_ switch being edited on this page has no part in it.
bool AppointmentGeneralSettingsViewModel::use24Hour() const {
    return deps_.uses24Hour ? deps_.uses24Hour() : ClockFormat::systemUses24Hour();
}

QString AppointmentGeneralSettingsViewModel::minuteText(int minute) const { return formatMinuteOfDay(minute, use24Hour()); }
QString AppointmentGeneralSettingsViewModel::weekdayLabel(int weekday) const { return weekdayShortLabel(weekday); }

void AppointmentGeneralSettingsViewModel::toastError(const QString& text) const {
    if (deps_.services.toast)
        deps_.services.toast->error(text);
}

// The returned task is dropped on purpose in wrappers like this one: a QCoro task starts running
// at once and goes on without its handle, so QML can call a plain void method.
void AppointmentGeneralSettingsViewModel::load() { loadNow(); }

// Reads each setting into a local first and assigns the members together after the last reply. A
// failure halfway therefore leaves the members as they were and loaded_ unset, rather than a mix
// of read values and defaults.
QCoro::Task<> AppointmentGeneralSettingsViewModel::loadNow() {
    const auto alive = alive_;
    const std::shared_ptr<SettingsRepository> repo = deps_.repository ? deps_.repository() : nullptr;
    if (!repo)
        co_return;
    try {
        const std::int64_t interval = co_await repo->getApptSlotIntervalMinutes();
        const bool clock24 = co_await repo->getApptTimeFormat24h();
        const bool autoConfirm = co_await repo->getBookingAutoConfirm();
        const bool group = co_await repo->getOnlineGroupBookingEnabled();
        const bool online = co_await repo->getOnlineBookingEnabled();
        const bool module = co_await repo->getAppointmentModuleEnabled();
        const std::int64_t days = co_await repo->getApptMaxAdvanceDays();
        const booking::BookingDepositSettings deposit = co_await repo->getBookingDepositSettings();
        const bool hide = co_await repo->getHideStaffSelection();
        if (!*alive)
            co_return;
        slotInterval_ = static_cast<int>(interval);
        timeFormat24h_ = clock24;
        autoConfirm_ = autoConfirm;
        groupBooking_ = group;
        onlineBooking_ = online;
        moduleEnabled_ = module;
        hideStaff_ = hide;
        daysText_ = QString::number(days);
        daysError_.clear();
        draft_.load(deposit);
        loaded_ = true;
        emit changed();
    } catch (...) {
        // The page stays on its placeholder; opening it again reads again.
        qDebug() << "[AppointmentGeneralSettingsScreen] load failed";
        co_return;
    }
    // Not awaited, so a slow link lookup does not hold up the service and staff lists. Both start
    // only after the settings are in place.
    readLink();
    co_await readLists();
}

// A lookup that throws ends the same way as one without a link: bookingUrl_ is empty and
// linkState_ is "none". The copy and share methods then return early because of the empty link.
QCoro::Task<> AppointmentGeneralSettingsViewModel::readLink() {
    const auto alive = alive_;
    std::optional<std::string> url;
    if (deps_.bookingUrl) {
        try {
            url = co_await deps_.bookingUrl();
        } catch (...) {
            url.reset();
        }
    }
    if (!*alive)
        co_return;
    bookingUrl_ = url ? QString::fromStdString(*url) : QString();
    linkState_ = url ? QStringLiteral("ready") : QStringLiteral("none");
    emit changed();
}

void AppointmentGeneralSettingsViewModel::copyLink() {
    if (bookingUrl_.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(bookingUrl_);
    if (deps_.services.toast)
        deps_.services.toast->success(tr3("Link copied", "已複製連結", "已复制链接"));
}

void AppointmentGeneralSettingsViewModel::shareLink() { shareLinkNow(); }

QCoro::Task<> AppointmentGeneralSettingsViewModel::shareLinkNow() {
    if (bookingUrl_.isEmpty())
        co_return;
    // The local shared pointer keeps the sheet alive during the wait, even if deps_ goes away with
    // the page.
    const std::shared_ptr<ShareSheet> sheet = deps_.shareSheet;
    if (!sheet) {
        // Nothing to hand it to: it goes on the clipboard, to paste where it is needed.
        copyLink();
        co_return;
    }
    const auto alive = alive_;
    const QString url = bookingUrl_;
    const QString subject = tr3("Book with us online", "線上預約", "在线预约");
    const ShareOutcome outcome = co_await sheet->shareText(url, subject);
    if (!*alive || !deps_.services.toast)
        co_return;
    // Only a copy and a failure are reported here; other outcomes end without a toast.
    if (outcome == ShareOutcome::copied)
        deps_.services.toast->success(tr3("Link copied", "已複製連結", "已复制链接"));
    else if (outcome == ShareOutcome::failed)
        deps_.services.toast->error(tr3("Couldn't share the link. Please try again.", "無法分享連結，請再試一次。",
                                        "无法分享链接，请再试一次。"));
}

// Numbers each opening of the dialog so that a share begun in an earlier one can be told apart. If
// a share starts in opening 1 and the dialog is reopened as 2, the late result does not reset
// qrSharing_, which by then may belong to a share in opening 2.
void AppointmentGeneralSettingsViewModel::qrDialogOpened() {
    ++qrOpening_;
    qrSharing_ = false;
    emit changed();
}

void AppointmentGeneralSettingsViewModel::shareQr() { shareQrNow(); }

QCoro::Task<> AppointmentGeneralSettingsViewModel::shareQrNow() {
    if (qrSharing_ || bookingUrl_.isEmpty())
        co_return;
    const auto alive = alive_;
    const int opening = qrOpening_;
    qrSharing_ = true;
    emit changed();
    const std::shared_ptr<ShareSheet> sheet = deps_.shareSheet;
    const QByteArray png = bookingQrPng(bookingUrl_);
    // Stays failed when there is no share sheet or the image comes back empty, so both cases end
    // in the error toast below.
    ShareOutcome outcome = ShareOutcome::failed;
    if (sheet && !png.isEmpty()) {
        SharedFile file;
        file.name = QStringLiteral("booking-qr-code.png");
        file.mimeType = QStringLiteral("image/png");
        file.bytes = png;
        std::vector<SharedFile> files;
        files.push_back(std::move(file));
        const QString subject = tr3("Booking QR code", "預約 QR 碼", "预约二维码");
        outcome = co_await sheet->shareFiles(std::move(files), subject);
    }
    if (!*alive)
        co_return;
    // A dialog closed meanwhile keeps the state of its next opening.
    if (opening == qrOpening_) {
        qrSharing_ = false;
        emit changed();
    }
    if (!deps_.services.toast)
        co_return;
    if (outcome == ShareOutcome::saved)
        deps_.services.toast->success(tr3("QR code saved", "已儲存 QR 碼", "已保存二维码"));
    else if (outcome == ShareOutcome::failed)
        deps_.services.toast->error(tr3("Couldn't share the QR code. Please try again.", "無法分享 QR 碼，請再試一次。",
                                        "无法分享二维码，请再试一次。"));
}

// The two lists are read independently: a failed service read does not stop the staff read. A
// failed list is reset rather than kept, which makes it unknown and not empty, and staffFailed_
// lets pickerState tell an error from loading. The single changed signal comes after both.
QCoro::Task<> AppointmentGeneralSettingsViewModel::readLists() {
    const auto alive = alive_;
    if (deps_.activeServices) {
        try {
            std::vector<models::ServiceDto> list = co_await deps_.activeServices();
            if (!*alive)
                co_return;
            services_ = std::move(list);
        } catch (...) {
            if (!*alive)
                co_return;
            services_.reset();
        }
    }
    if (deps_.activeStaff) {
        try {
            std::vector<staff::StaffDto> list = co_await deps_.activeStaff();
            if (!*alive)
                co_return;
            staff_ = std::move(list);
            staffFailed_ = false;
        } catch (...) {
            if (!*alive)
                co_return;
            staff_.reset();
            staffFailed_ = true;
        }
    }
    emit changed();
}

// Ends the grant held before it stores the new one, so the page never keeps two and the replaced
// one is not left open.
void AppointmentGeneralSettingsViewModel::hold(staff::PrivilegeGrant grant) {
    endHeld();
    held_ = std::move(grant);
}

void AppointmentGeneralSettingsViewModel::endHeld() {
    if (held_) {
        held_->end();
        held_.reset();
    }
}

// Empty when no grant is held, as for a role with its own permission, and also when the grant
// carries no token.
std::optional<std::string> AppointmentGeneralSettingsViewModel::heldScope() const {
    return held_ ? held_->token() : std::nullopt;
}

void AppointmentGeneralSettingsViewModel::toggleModule(bool on) { toggleModuleNow(on); }

// Changes only the working copy; the switch reaches the primary with saveNow. A grant already held
// from a deposit edit is enough, so the user is not asked twice before a save.
QCoro::Task<> AppointmentGeneralSettingsViewModel::toggleModuleNow(bool on) {
    const auto alive = alive_;
    if (!held_ && !(deps_.holds && deps_.holds(Permission::manageAppointmentModule))) {
        if (!deps_.elevate)
            co_return;
        std::optional<staff::PrivilegeGrant> grant = co_await deps_.elevate(Permission::manageAppointmentModule, QString());
        if (!grant)
            co_return;
        // The page went away while the user was being asked. The grant was never stored in held_,
        // so the destructor could not end it and it must be ended here.
        if (!*alive) {
            grant->end();
            co_return;
        }
        hold(std::move(*grant));
    }
    moduleEnabled_ = on;
    // Online booking goes off together with the module. Turning the module on again does not bring
    // it back.
    if (!on)
        onlineBooking_ = false;
    emit changed();
}

// The gate in front of each deposit edit. It returns true at once if editing is already allowed,
// otherwise it asks for a grant; it returns false when there is no way to ask, when the request is
// declined, or when the page is gone afterwards.
QCoro::Task<bool> AppointmentGeneralSettingsViewModel::ensureDepositAllowed() {
    if (depositEditable())
        co_return true;
    if (!deps_.elevate)
        co_return false;
    const auto alive = alive_;
    std::optional<staff::PrivilegeGrant> grant = co_await deps_.elevate(Permission::manageAppointmentModule, QString());
    if (!grant)
        co_return false;
    if (!*alive) {
        grant->end();
        co_return false;
    }
    hold(std::move(*grant));
    // Makes depositEditable true, so the edits that follow go through without asking again.
    depositUnlocked_ = true;
    emit changed();
    co_return true;
}

void AppointmentGeneralSettingsViewModel::unlockDeposit() { ensureDepositAllowed(); }

void AppointmentGeneralSettingsViewModel::switchDeposits(bool on) { switchDepositsNow(on); }

// Turning deposits on needs the permission and then a confirmed dialog; turning them off needs the
// permission only. Until both steps have passed the draft is untouched, so a cancelled dialog
// leaves the switch where it was.
QCoro::Task<> AppointmentGeneralSettingsViewModel::switchDepositsNow(bool on) {
    const auto alive = alive_;
    const bool allowed = co_await ensureDepositAllowed();
    if (!allowed || !*alive)
        co_return;
    if (on) {
        // Without a dialog service the warning can't be shown, so deposits are not turned on.
        if (!deps_.services.dialogs)
            co_return;
        const QString message =
            tr3("Customers' cards are held when they book. The deposit is charged when you confirm the booking; if you "
                "don't, the hold is released. When you cancel or mark a no-show you decide how much to refund. Make sure "
                "every device in the store is updated before turning this on.",
                "顧客預約時會預先授權其信用卡。確認預約時才會收取定金；若未確認，授權會被釋放。取消或標記未到時，由您決定退還多少。開啟前請確認店內每台裝置都已更新。",
                "顾客预约时会预先授权其信用卡。确认预约时才会收取定金；若未确认，授权会被释放。取消或标记未到时，由您决定退还多少。开启前请确认店内每台设备都已更新。") +
            QStringLiteral("\n\n") +
            tr3("Deposits require a payment account to be activated. If yours hasn't been set up yet, please contact our "
                "support team before turning this on.",
                "定金功能需要先啟用收款帳戶。若您尚未設定，請在開啟前聯絡我們的客服團隊。",
                "定金功能需要先启用收款账户。若您尚未设置，请在开启前联系我们的客服团队。");
        const QString title = tr3("Turn on deposits?", "開啟定金？", "开启定金？");
        const QString confirm = tr3("Confirm", "確認", "确认");
        const bool confirmed =
            co_await deps_.services.dialogs->confirmSettings(title, message, confirm, QString(), false, QStringLiteral("credit-card"));
        if (!confirmed || !*alive)
            co_return;
    }
    draft_.setEnabled(on);
    // saveNow counts the marked services and staff when deposits are enabled, so lists that are
    // not there yet are fetched now.
    if (on && !services_)
        co_await readLists();
}

void AppointmentGeneralSettingsViewModel::editDeposit(const QString& what, const QVariant& value) {
    const QPointer<AppointmentGeneralSettingsViewModel> self(this);
    // The coroutine takes its values as parameters and captures nothing. The lambda object dies at
    // the end of this statement while the coroutine may still be waiting, so captures would
    // dangle, whereas parameters are copied into the coroutine frame.
    [](QPointer<AppointmentGeneralSettingsViewModel> self, QString what, QVariant value) -> QCoro::Task<> {
        const bool allowed = co_await self->ensureDepositAllowed();
        if (!allowed || !self)
            co_return;
        DepositSettingsDraft& d = self->draft_;
        if (what == u"mode")
            d.setModeText(value.toString());
        else if (what == u"newCustomersOnly")
            d.setNewCustomersOnly(value.toBool());
        else if (what == u"minTotalOn")
            d.setMinTotalOn(value.toBool());
        else if (what == u"peakOn")
            d.setPeakOn(value.toBool());
        else if (what == u"servicesScope")
            d.setServicesScope(value.toString());
        else if (what == u"staffScope")
            d.setStaffScope(value.toString());
    }(self, what, value);
}

// One entry point for the changes to the peak windows. "add" ignores the numbers, "remove" uses
// only index, "weekday" takes its value from a, and "start" and "end" pass on both a and b. As in
// editDeposit, an unknown word changes nothing.
void AppointmentGeneralSettingsViewModel::editWindow(const QString& what, int index, int a, int b) {
    const QPointer<AppointmentGeneralSettingsViewModel> self(this);
    [](QPointer<AppointmentGeneralSettingsViewModel> self, QString what, int index, int a, int b) -> QCoro::Task<> {
        const bool allowed = co_await self->ensureDepositAllowed();
        if (!allowed || !self)
            co_return;
        DepositSettingsDraft& d = self->draft_;
        if (what == u"add")
            d.addWindow();
        else if (what == u"remove")
            d.removeWindow(index);
        else if (what == u"weekday")
            d.setWindowWeekday(index, a);
        else if (what == u"start")
            d.setWindowStart(index, a, b);
        else if (what == u"end")
            d.setWindowEnd(index, a, b);
    }(self, what, index, a, b);
}

void AppointmentGeneralSettingsViewModel::chooseServices() {
    if (deps_.openServices)
        deps_.openServices();
}

void AppointmentGeneralSettingsViewModel::save() { saveNow(); }

// The exception itself is not looked at: a refusal of the deposit settings points to the form, and
// any other failure is put down to the connection.
QString AppointmentGeneralSettingsViewModel::depositSaveFailure(const std::exception_ptr&, bool refusal) const {
    return refusal ? checkDepositText() : connectionText();
}

// Checks everything first, then writes the deposit settings, then the other keys. A bad number of
// days or an invalid draft stops it before anything is sent, and a failed deposit write stops it
// before the other keys. saving_ turns away a second call while one is running.
QCoro::Task<> AppointmentGeneralSettingsViewModel::saveNow() {
    if (saving_)
        co_return;
    const auto alive = alive_;
    const std::optional<int> days = daysOf(daysText_);
    if (!days) {
        daysError_ = daysErrorText();
        emit changed();
        co_return;
    }
    // An unchanged draft is neither validated nor sent, so an old deposit problem can't block a
    // save of the other settings. The value is kept because the draft is marked saved further
    // down, while the action name at the end still needs it.
    const bool depositDirty = draft_.isDirty();
    if (depositDirty) {
        std::optional<std::int64_t> servicesCount;
        std::optional<std::int64_t> staffCount;
        // The selection is counted only with deposits enabled; otherwise both counts go to
        // validate empty.
        if (draft_.enabled()) {
            servicesCount = depositSelectedServiceCount(services_);
            staffCount = depositSelectedStaffCount(staff_);
        }
        if (!draft_.validate(servicesCount, staffCount)) {
            daysError_.clear();
            emit changed();
            toastError(checkDepositText());
            co_return;
        }
    }
    daysError_.clear();
    saving_ = true;
    emit changed();

    const std::shared_ptr<SettingsRepository> repo = deps_.repository ? deps_.repository() : nullptr;
    const std::optional<std::string> scope = heldScope();
    // A copy, so that finish can still end the grant when the page, and held_ with it, is gone.
    std::optional<staff::PrivilegeGrant> grant = held_;
    // Whatever happens from here, the grant ends with this save.
    auto finish = [this, alive, grant] {
        if (grant)
            grant->end();
        if (*alive) {
            held_.reset();
            // Locks the deposit section again: unless the role has the permission itself, the next
            // deposit edit asks for a new grant.
            depositUnlocked_ = false;
        }
    };

    if (depositDirty) {
        std::exception_ptr failure;
        try {
            co_await repo->saveBookingDepositSettings(draft_.toSettings(), scope);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const std::optional<booking::DepositConfigError> refusal = booking::depositConfigErrorOf(failure);
            if (*alive) {
                // The primary refused the deposit settings themselves, so the draft is given the
                // reason. For another kind of failure it keeps its state, and the user can save
                // again.
                if (refusal)
                    draft_.applyServerError(*refusal);
                saving_ = false;
                emit changed();
                showSaveFailedToast(deps_.services.toast, depositSaveFailure(failure, refusal.has_value()));
            }
            finish();
            co_return;
        }
        // Marked here and not at the end, because the deposit settings are stored by now even if
        // one of the keys below fails.
        if (*alive)
            draft_.markSaved();
    }

    std::exception_ptr failure;
    try {
        const std::int64_t interval = slotInterval_;
        const bool clock24 = timeFormat24h_, confirm = autoConfirm_, hide = hideStaff_, group = groupBooking_,
                   online = onlineBooking_, module = moduleEnabled_;
        // Each key is a request of its own and they are not undone together. If the fourth,
        // hideStaffSelection, fails, the first three stay stored and the last four are not sent,
        // which is why the failure messages speak of some settings.
        co_await repo->patchStoreMany(oneKey("apptSlotIntervalMinutes", interval), scope);
        co_await repo->patchStoreMany(oneKey("apptTimeFormat24h", clock24), scope);
        co_await repo->patchStoreMany(oneKey("bookingAutoConfirm", confirm), scope);
        co_await repo->patchStoreMany(oneKey("hideStaffSelection", hide), scope);
        co_await repo->patchStoreMany(oneKey("onlineGroupBookingEnabled", group), scope);
        co_await repo->patchStoreMany(oneKey("onlineBookingEnabled", online), scope);
        co_await repo->patchStoreMany(oneKey("appointmentModuleEnabled", module), scope);
        co_await repo->patchStoreMany(oneKey("apptMaxAdvanceDays", *days), scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        saving_ = false;
        emit changed();
        if (!failure) {
            if (deps_.userAction) {
                nlohmann::ordered_json data = nlohmann::ordered_json::object();
                data["action"] = depositDirty ? "appointment_settings_save_with_deposit" : "appointment_settings_save";
                data["screen"] = "settings";
                deps_.userAction(std::move(data), "Appointment settings saved");
            }
            showCloudSaveFeedback(deps_.services.toast, CloudSaveScope::appointmentSettings, true,
                                  tr3("Settings saved", "設定已儲存", "设置已保存"));
        } else if (data::isRetryableTransportFailure(failure)) {
            showSaveFailedToast(deps_.services.toast, tr3("Couldn't reach the main device, so some settings may not have been saved. Check them and try again.",
                           "無法連線到主機，部分設定可能未儲存。請檢查後再試一次。",
                           "无法连接到主机，部分设置可能未保存。请检查后再试一次。"));
        } else {
            showSaveFailedToast(deps_.services.toast, tr3("The main device refused the change, so some settings may not have been saved. Check them and try again.",
                           "主機拒絕了這項變更，部分設定可能未儲存。請檢查後再試一次。",
                           "主机拒绝了这项变更，部分设置可能未保存。请检查后再试一次。"));
        }
    }
    finish();
}

// ---- the deposit staff picker ----

std::vector<staff::StaffDto> AppointmentGeneralSettingsViewModel::activePickerStaff() const {
    // Inactive staff are left out here, so the rows, the ticks and the change check of the picker
    // work on the same people. A list that is not loaded gives an empty result; pickerState is
    // what tells the two apart.
    std::vector<staff::StaffDto> out;
    if (staff_)
        for (const auto& s : *staff_)
            if (s.isActive)
                out.push_back(s);
    return out;
}

QString AppointmentGeneralSettingsViewModel::pickerState() const {
    // The rows need both the staff list and the ticks. ticks_ is unset while a fresh list is being
    // read, so the picker shows as loading then, or as an error if the staff read failed.
    if (!staff_ || !ticks_)
        return staffFailed_ ? QStringLiteral("error") : QStringLiteral("loading");
    return activePickerStaff().empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QVariantList AppointmentGeneralSettingsViewModel::pickerRows() const {
    QVariantList out;
    if (!ticks_)
        return out;
    for (const auto& s : activePickerStaff())
        out.append(QVariantMap{{QStringLiteral("id"), qint64(s.id)},
                               {QStringLiteral("name"), s.name},
                               {QStringLiteral("roleName"), s.roleName},
                               {QStringLiteral("ticked"), ticks_->contains(s.id)}});
    return out;
}

// Compares the ticks with the stored flags as sets, so only the end result counts. With 2 and 5
// flagged, ticking 7 and unticking it again is no change, and confirmPickerNow then does nothing.
bool AppointmentGeneralSettingsViewModel::pickerChanged() const {
    if (!staff_ || !ticks_)
        return false;
    QSet<qint64> flagged;
    for (const auto& s : activePickerStaff())
        if (s.bookingDepositRequired)
            flagged.insert(s.id);
    return flagged != *ticks_;
}

void AppointmentGeneralSettingsViewModel::chooseStaff() { chooseStaffNow(); }

QCoro::Task<> AppointmentGeneralSettingsViewModel::chooseStaffNow() {
    const auto alive = alive_;
    const bool allowed = co_await ensureDepositAllowed();
    // pickerOpen_ is checked after the wait, because another call may have opened the picker while
    // this one was asking for permission.
    if (!allowed || !*alive || pickerOpen_)
        co_return;
    pickerOpen_ = true;
    pickerMessage_.clear();
    // Ticks left from an earlier opening are dropped, so they can't be shown or confirmed before
    // the new list is in.
    ticks_.reset();
    emit changed();
    // Not awaited, so the dialog opens at once and shows its loading state while the list is read.
    retickPicker();
    if (KitDialogs* dialogs = deps_.services.dialogs) {
        const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/DepositStaffPickerDialog.qml"));
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(this));
        co_await dialogs->showSettings(url, properties);
        // closePicker or a successful confirm has already cleared the flag. If it is still set,
        // the dialog was closed some other way and the flag is cleared here, as it would otherwise
        // keep the picker from opening again.
        if (!*alive || !pickerOpen_)
            co_return;
        pickerOpen_ = false;
        emit changed();
    }
}

// The ticks taken again from the staff list as the primary now holds it.
void AppointmentGeneralSettingsViewModel::retickPicker() {
    [](QPointer<AppointmentGeneralSettingsViewModel> self) -> QCoro::Task<> {
        co_await self->readLists();
        // After a failed staff read there is nothing to tick from; ticks_ is left alone and
        // pickerState reports the error.
        if (!self || !self->staff_)
            co_return;
        QSet<qint64> flagged;
        for (const auto& s : self->activePickerStaff())
            if (s.bookingDepositRequired)
                flagged.insert(s.id);
        self->ticks_ = flagged;
        emit self->changed();
    }(QPointer<AppointmentGeneralSettingsViewModel>(this));
}

void AppointmentGeneralSettingsViewModel::togglePickerRow(qint64 id) {
    // Ticks are frozen during a save, and without ticks_ there is nothing to toggle yet.
    if (pickerSaving_ || !ticks_)
        return;
    if (ticks_->contains(id))
        ticks_->remove(id);
    else
        ticks_->insert(id);
    pickerMessage_.clear();
    emit changed();
}

void AppointmentGeneralSettingsViewModel::closePicker() {
    // The picker can't be closed this way during a save, so a failure still has an open picker to
    // show its message in.
    if (pickerSaving_)
        return;
    pickerOpen_ = false;
    emit changed();
}

void AppointmentGeneralSettingsViewModel::confirmPicker() { confirmPickerNow(); }

// Asks for the right to change staff if the role lacks it, writes the differences through
// runFormSave, and then either closes the picker or explains what failed. On both paths the staff
// list is read again, since some flags may have changed even when the save failed.
QCoro::Task<> AppointmentGeneralSettingsViewModel::confirmPickerNow() {
    if (!ticks_ || pickerSaving_ || !pickerChanged())
        co_return;
    const auto alive = alive_;
    // The ticks and staff are copied before the permission is asked for, so what gets written is
    // what was on screen at the confirm.
    const QSet<qint64> ticks = *ticks_;
    const std::vector<staff::StaffDto> list = activePickerStaff();
    // The right to change staff: the role's own, or a PIN's for these writes alone.
    std::optional<staff::PrivilegeGrant> grant;
    if (!(deps_.holds && deps_.holds(Permission::manageStaff))) {
        if (!deps_.elevate)
            co_return;
        grant = co_await deps_.elevate(Permission::manageStaff, QString());
        if (!grant)
            co_return;
        // The page or the picker was closed during the request, so nothing is written and the
        // unused grant is ended at once.
        if (!*alive || !pickerOpen_) {
            grant->end();
            co_return;
        }
    }
    pickerSaving_ = true;
    pickerMessage_.clear();
    emit changed();
    int written = 0;
    std::optional<QString> token;
    if (grant && grant->token())
        token = QString::fromStdString(*grant->token());
    const bool elevated = grant.has_value();
    // The writes work on copies and not on members, so they can run to their end after the page is
    // gone.
    const ScreenServices services = deps_.services;
    std::exception_ptr failure;
    std::function<void(obs::ObsEventDraft)> report = [services](obs::ObsEventDraft d) { services.file(std::move(d)); };
    // written and failure are captured by reference. That holds because they live in this
    // coroutine's frame, which waits for runFormSave below. The inner coroutine gets its values as
    // parameters, so they are kept in its own frame.
    std::function<QCoro::Task<>()> action = [services, list, ticks, token, elevated, &written, &failure]() {
        return [](ScreenServices services, std::vector<staff::StaffDto> list, QSet<qint64> ticks,
                  std::optional<QString> token, bool elevated, int* written, std::exception_ptr* failure) -> QCoro::Task<> {
            try {
                staff::StaffRepository repository(services.requireClient());
                std::function<void()> counted = [written] { ++*written; };
                co_await applyDepositStaffSelection(repository, std::move(list), std::move(ticks), std::move(token),
                                                    elevated, std::move(counted));
            } catch (...) {
                *failure = std::current_exception();
                // The exception is kept for the status check further down and thrown on, so that
                // runFormSave sees the failure as well.
                throw;
            }
        }(services, list, ticks, token, elevated, &written, &failure);
    };
    const booking::FormSaveResult result = co_await booking::runFormSave(report, "Deposit staff", action);
    // Ended before the alive check, so the grant does not stay open when the page was destroyed
    // during the writes.
    if (grant)
        grant->end();
    if (!*alive)
        co_return;
    pickerSaving_ = false;
    if (result.ok) {
        if (deps_.userAction) {
            nlohmann::ordered_json data = nlohmann::ordered_json::object();
            data["action"] = "deposit_staff_save";
            data["screen"] = "settings";
            data["staffIds"] = nlohmann::ordered_json::array();
            // Lists all ticked staff and not only those changed by this save; a QSet has no fixed
            // order, so neither do the ids.
            for (const qint64 id : ticks)
                data["staffIds"].push_back(id);
            deps_.userAction(std::move(data), "Deposit staff saved");
        }
        pickerOpen_ = false;
        emit changed();
        // Brings the new flags into staff_, from which staffMarked and staffNames are worked out.
        retickPicker();
        co_return;
    }
    QStringList lines;
    // The most specific reason wins: a deposit error by its own text, then a 401 or 403 as missing
    // permission, and the connection text for whatever is left.
    if (result.deposit) {
        lines << booking::depositFormErrorText(*result.deposit);
    } else if (const int status = network::replyStatus(failure); status == 401 || status == 403) {
        lines << tr3("You don't have permission for this. Ask a manager to enter their PIN.",
                     "您沒有這項權限。請經理輸入 PIN。", "您没有这项权限。请经理输入 PIN。");
    } else {
        lines << connectionText();
    }
    // Says how far the save got, because the finished writes stay. With three differences and a
    // failure on the third, written is 2 and the plural text is used; with 0 the line is left out.
    if (written > 0) {
        const QString tail = tr3(" The ticks now show what is saved. Check them and confirm again.",
                                 "勾選現在顯示已儲存的狀態，請檢查後再確認一次。", "勾选现在显示已保存的状态，请检查后再确认一次。");
        if (written == 1)
            lines << tr3("1 change was saved before this; the rest were not.", "在此之前已儲存 1 項變更，其餘未儲存。",
                         "在此之前已保存 1 项变更，其余未保存。") +
                         tail;
        else
            lines << tr3("%1 changes were saved before this; the rest were not.", "在此之前已儲存 %1 項變更，其餘未儲存。",
                         "在此之前已保存 %1 项变更，其余未保存。")
                             .arg(written) +
                         tail;
    }
    pickerMessage_ = lines.join(QLatin1Char('\n'));
    // The old ticks no longer match what is stored, so they are dropped and taken again from a
    // fresh list. The message is set before that and retickPicker does not clear it, so it stays
    // next to the new ticks until a row is toggled or a new save starts.
    ticks_.reset();
    emit changed();
    retickPicker();
}

} // namespace glimmerpad::settings
