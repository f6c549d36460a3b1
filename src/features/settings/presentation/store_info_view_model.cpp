/*
 * Holds the store info page's unsaved edits, and those of its holiday dialog, and writes the
 * page's edits back on request. Loading fills the fields and keeps the stored state beside them;
 * edits stay local until saveNow has checked them, asked about appointments on newly closed days
 * and sent either the whole profile or the changes. Logo and cover changes go to the server at
 * once, apart from that save. The edit, save and image coroutines keep their own copy of alive_,
 * which tells them after a wait whether the page still exists.
 */
#include "features/settings/presentation/store_info_view_model.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/store_image_processing.h"
#include "core/utils/time_format.h"
#include "core/utils/timezone_util.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_media_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

// One save of the page: the whole profile when the hours must be written whole, else only what
// changed. Holds its inputs until the primary has answered.
QCoro::Task<> writeStoreInfo(std::shared_ptr<StoreInfoRepository> repository, std::optional<StoreInfo> before,
                             StoreInfo next, bool whole) {
    // Without an earlier state there is nothing to compare with, so the profile is written whole.
    // The parameters are taken by value because a reference could dangle once the coroutine is
    // suspended.
    if (whole || !before)
        co_await repository->save(next);
    else
        co_await repository->saveChanges(*before, next);
}

} // namespace

namespace {

// A list's position is the index that presetIndex returns and applyPreset takes. The numbers must
// stay in the order openWeekdays gives, because the lists are compared element by element.
const std::vector<int> kPresets[3] = {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}};

// Both view models build their time menus here. The value is the minute count that the setters
// take back, and the label is its 12-hour text: 540 reads 9:00 AM.
QVariantList entriesOf(int current) {
    QVariantList out;
    for (int m : storeHoursTimeEntries(current))
        out << QVariantMap{{QStringLiteral("value"), m}, {QStringLiteral("label"), utils::formatMinutes12h(m)}};
    return out;
}

// The key is the holiday's date key, which editHoliday and removeHoliday use to find the holiday
// again.
QVariantMap holidayRow(const booking::StoreHoliday& h) {
    return {{QStringLiteral("key"), QString::fromStdString(h.date)},
            {QStringLiteral("label"), holidayLabel(h)},
            {QStringLiteral("summary"), holidaySummary(h)}};
}

// Holds the repository until the primary has answered.
QCoro::Task<StoreInfoRepository::EditableRead> readStoreInfo(std::shared_ptr<StoreInfoRepository> repository) {
    co_return co_await repository->getForEditing();
}

QString tryAgainText() {
    return tr3("Couldn't upload — try again when you're online", "上傳失敗 — 請於連網後再試一次", "上传失败 — 请于连网后再试一次");
}

} // namespace

// ---- holiday dialog ----

HolidayDialogViewModel::HolidayDialogViewModel(std::optional<booking::StoreHoliday> holiday,
                                               std::vector<std::string> takenDates, WeeklyHours weekly,
                                               KitDialogs* dialogs, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), edited_(std::move(holiday)), takenDates_(std::move(takenDates)), weekly_(std::move(weekly)),
      dialogs_(dialogs), now_(std::move(now)) {
    if (edited_) {
        draft_.date = edited_->day();
        draft_.name = QString::fromStdString(edited_->name);
        draft_.closed = edited_->closed;
    }
    // An open holiday brings its own hours. Marking them as touched stops a later date choice from
    // replacing them with a suggestion.
    if (edited_ && !edited_->closed) {
        draft_.open = edited_->open;
        draft_.close = edited_->close;
        hoursTouched_ = true;
    } else {
        // A new or closed holiday still gets a usable window, ready for a switch to open: the one
        // suggested for its date, or 540 to 1020 (9:00 AM to 5:00 PM) while no date is chosen.
        const booking::DayHours s = draft_.date ? weekly_.suggestedOpenWindow(*draft_.date) : booking::DayHours{540, 1020};
        draft_.open = s.open;
        draft_.close = s.close;
    }
}

QString HolidayDialogViewModel::dateLabel() const {
    return draft_.date ? holidayDateLabel(*draft_.date) : QString();
}

void HolidayDialogViewModel::setName(const QString& name) {
    // Longer names are cut without a message, counted in QString's UTF-16 units. The error stays,
    // since none of the save checks concerns the name.
    draft_.name = name.left(50);
    emit changed();
}

void HolidayDialogViewModel::setClosed(bool closed) {
    draft_.closed = closed;
    // The message may be about the opening hours, which no longer count once the day is closed, so
    // it is dropped until the next save checks again.
    error_.clear();
    emit changed();
}

void HolidayDialogViewModel::setOpenMinute(int minute) {
    draft_.open = minute;
    // From here on chooseDate leaves the hours alone, even if only one of the two was set by hand.
    hoursTouched_ = true;
    error_.clear();
    emit changed();
}

void HolidayDialogViewModel::setCloseMinute(int minute) {
    draft_.close = minute;
    hoursTouched_ = true;
    error_.clear();
    emit changed();
}

QVariantList HolidayDialogViewModel::timeEntries(int current) const {
    return entriesOf(current);
}

void HolidayDialogViewModel::chooseDate(QDate date) {
    draft_.date = date;
    error_.clear();
    // The hours follow the suggestion for each newly chosen date until the user sets one. After
    // that, changing the date keeps the user's window.
    if (!hoursTouched_) {
        const booking::DayHours s = weekly_.suggestedOpenWindow(date);
        draft_.open = s.open;
        draft_.close = s.close;
    }
    emit changed();
}

void HolidayDialogViewModel::pickDate() {
    utils::detach(pickDateNow(), {});
}

QCoro::Task<> HolidayDialogViewModel::pickDateNow() {
    if (!dialogs_)
        co_return;
    // This copy of the shared flag can be read after the await without going through the object,
    // which may be gone by then.
    const std::shared_ptr<bool> alive = alive_;
    const QDate today = now_().date();
    // The edited holiday's own date stays pickable after it has passed; no other past day is.
    std::optional<QDate> alsoAllow;
    if (edited_ && edited_->day() < today)
        alsoAllow = edited_->day();
    QDate initial = draft_.date.value_or(today);
    // With today the 10th, a draft date of the 3rd moves to the 10th, unless the 3rd is the edited
    // holiday's own date. An empty alsoAllow is unequal to any date, so the move then always
    // applies.
    if (initial < today && initial != alsoAllow)
        initial = today;
    // The range ends on the last day of the fifth year after this one.
    const QDate last(today.year() + 5, 12, 31);
    // Starting the range at a passed holiday brings the days between it and today into it as well.
    // The selectable test shuts those out: with the 3rd allowed and today the 10th, the 4th to the
    // 9th are refused.
    const QDate first = alsoAllow.value_or(today);
    std::function<bool(const QDate&)> selectable;
    if (alsoAllow)
        selectable = [today, own = *alsoAllow](const QDate& d) { return d >= today || d == own; };
    // A holiday kept beyond the last offered day stays pickable (built before the await: a
    // conditional inside a co_await expression is destroyed twice by this compiler).
    const QDate lastShown = initial > last ? initial : last;
    // An empty answer leaves the draft, its hours and any message as they were.
    const std::optional<QDate> picked = co_await dialogs_->pickDate(initial, first, lastShown, selectable);
    if (picked && *alive)
        chooseDate(*picked);
}

void HolidayDialogViewModel::save() {
    // The original key, not the draft's, is what excuses a passed date. When adding there is none,
    // so every past day is refused.
    const std::optional<std::string> editedKey = edited_ ? std::optional<std::string>(edited_->date) : std::nullopt;
    HolidayCheck check = checkHolidayDraft(draft_, editedKey, takenDates_, now_());
    error_ = check.error;
    // Error and result are both replaced on each attempt. The result must be in place before
    // accepted is emitted, because the page reads it once the dialog has closed.
    result_ = std::move(check.holiday);
    emit changed();
    if (result_)
        emit accepted();
}

// ---- page ----

StoreInfoViewModel::StoreInfoViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), form_(deps_.services, [this] { emit changed(); }) {
    form_.trackDraft<StoreInfo>([this] { return draftInfo(); });
    // Leaving the page is given the same saveNow as the save button, so it goes through the same
    // checks and the same conflict question.
    form_.askBeforeLeaving(deps_.navigation, [this] { return saveNow(); });
    // Labels and summaries are made in the active language each time they are read, so the view
    // has to be told to read them again.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    // coverShown depends on this setting, so a change to it must refresh the page as well.
    if (deps_.settings)
        connect(&deps_.settings->appointmentModuleEnabled, &StoreSettingWatch::changed, this, &StoreInfoViewModel::changed);
}

// Suspended coroutines hold their own copies of the flag. Setting it to false tells them the page
// is gone, which a plain member could not do after destruction.
StoreInfoViewModel::~StoreInfoViewModel() {
    *alive_ = false;
}

// The keys are the ones setField accepts, so a field can be written back under the name it was
// read by.
QVariantMap StoreInfoViewModel::fields() const {
    return {{QStringLiteral("name"), name_},
            {QStringLiteral("address"), address_},
            {QStringLiteral("phone"), phone_},
            {QStringLiteral("email"), email_},
            {QStringLiteral("timezone"), timezone_}};
}

QVariantList StoreInfoViewModel::openDays() const {
    QVariantList out;
    for (int d : openWeekdays(hours_))
        out << d;
    return out;
}

QVariantList StoreInfoViewModel::dayRows() const {
    QVariantList out;
    for (int d : openWeekdays(hours_)) {
        const booking::DayHours& h = hours_.at(d);
        out << QVariantMap{{QStringLiteral("weekday"), d},
                           {QStringLiteral("label"), weekdayShortLabel(d)},
                           {QStringLiteral("open"), h.open},
                           {QStringLiteral("close"), h.close}};
    }
    return out;
}

// Only the set of open days is compared, not their hours. Days 1 to 5 give 2, whatever their
// windows, and days 1 and 3 match no preset and give -1.
int StoreInfoViewModel::presetIndex() const {
    const std::vector<int> open = openWeekdays(hours_);
    for (int i = 0; i < 3; ++i)
        if (open == kPresets[i])
            return i;
    return -1;
}

QString StoreInfoViewModel::hoursSummary() const {
    if (hasMixedHours(hours_))
        return tr3("Set different hours per day", "逐日設定不同時間", "逐日设置不同时间");
    // Taken from shared_ and not from a day, so there is a window to show even when no day is
    // open.
    return utils::formatMinutes12h(shared_.open) + QString::fromUtf8(" – ") + utils::formatMinutes12h(shared_.close);
}

QVariantList StoreInfoViewModel::upcomingHolidays() const {
    QVariantList out;
    // The split is made afresh on each read with the current time, so a holiday moves to the past
    // list without any edit. listHolidays takes the list by value, so holidays_ keeps its order.
    for (const auto& h : listHolidays(holidays_, deps_.services.now()).upcoming)
        out << holidayRow(h);
    return out;
}

QVariantList StoreInfoViewModel::pastHolidays() const {
    QVariantList out;
    for (const auto& h : listHolidays(holidays_, deps_.services.now()).past)
        out << holidayRow(h);
    return out;
}

bool StoreInfoViewModel::coverShown() const {
    // Without a settings source the cover is shown.
    return !deps_.settings || deps_.settings->appointmentsEnabled();
}

QVariantMap StoreInfoViewModel::media() const {
    return media_;
}

void StoreInfoViewModel::load() {
    form_.start(loadNow());
}

QCoro::Task<> StoreInfoViewModel::loadNow() {
    // Captures the repository factory and not the page, and calls it only when the read runs.
    std::function<QCoro::Task<StoreInfoRepository::EditableRead>()> read = [repository = deps_.repository] {
        return readStoreInfo(repository());
    };
    std::function<void(StoreInfoRepository::EditableRead)> apply = [this](StoreInfoRepository::EditableRead got) {
        showLoaded(got);
    };
    co_await form_.load(std::move(read), std::move(apply));
}

void StoreInfoViewModel::showLoaded(const StoreInfoRepository::EditableRead& read) {
    const StoreInfo& info = read.info;
    name_ = QString::fromStdString(info.storeName);
    address_ = QString::fromStdString(info.storeAddress);
    phone_ = QString::fromStdString(info.storePhone);
    email_ = QString::fromStdString(info.storeEmail);
    timezone_ = QString::fromStdString(info.timezone.value_or(""));
    logoPath_ = info.storeLogoPath;
    logoUrl_ = info.logoUrl;
    coverUrl_ = info.coverImageUrl;
    hours_ = info.weeklyHours;
    holidays_ = info.holidays;
    // The holidays as stored, against which confirmClosedDays finds newly closed days. Local edits
    // leave this alone; only a load or a successful save replaces it.
    baseline_ = info.holidays;
    loadedProfile_ = info;
    // Remembered until a save succeeds, because it makes saveNow write the whole profile instead
    // of the changes.
    hoursUnreadable_ = read.hoursUnreadable;
    // The shared window and the per-day rows are decided once, when the hours first show.
    shared_ = firstOpenWindow(hours_);
    perDay_ = hasMixedHours(hours_);
}

// Builds the profile from the page's current fields, both for the form's draft tracking and for
// saveNow. Text is trimmed here and not while typing, so spaces at the ends are not saved.
StoreInfo StoreInfoViewModel::draftInfo() const {
    StoreInfo next;
    next.storeName = name_.trimmed().toStdString();
    next.storeAddress = address_.trimmed().toStdString();
    next.storePhone = phone_.trimmed().toStdString();
    next.storeEmail = email_.trimmed().toStdString();
    next.storeLogoPath = logoPath_;
    next.weeklyHours = hours_;
    next.holidays = holidays_;
    next.timezone = timezone_.trimmed().toStdString();
    // Saving this page marks the hours as configured, even when the user left them untouched.
    next.hoursConfigured = true;
    return next;
}

void StoreInfoViewModel::setField(const QString& key, const QString& value) {
    QString* field = key == u"name"       ? &name_
                     : key == u"address"  ? &address_
                     : key == u"phone"    ? &phone_
                     : key == u"email"    ? &email_
                     : key == u"timezone" ? &timezone_
                                          : nullptr;
    // An unknown key is ignored. An unchanged value returns as well, so a control that writes back
    // what it has just read does not set off another round of signals.
    if (!field || *field == value)
        return;
    *field = value;
    emit changed();
}

QVariantList StoreInfoViewModel::timeEntries(int current) const {
    return entriesOf(current);
}

void StoreInfoViewModel::setHours(WeeklyHours hours) {
    hours_ = std::move(hours);
    emit changed();
}

void StoreInfoViewModel::applyPreset(int index) {
    if (index < 0 || index > 2)
        return;
    // Set before setHours so that its one signal covers both changes. A preset gives its days the
    // shared window, so the per-day rows are no longer needed.
    perDay_ = false;
    setHours(applyHoursPreset(kPresets[index], shared_));
}

void StoreInfoViewModel::toggleDay(int weekday) {
    setHours(toggleWeekday(hours_, weekday, shared_));
}

void StoreInfoViewModel::setShared(int open, int close) {
    // Kept as well as applied, because later presets, day toggles and the summary all read it.
    shared_ = {open, close};
    setHours(applySharedWindow(hours_, shared_));
}

// Changes this day only and leaves shared_ as it was. The order of the two times is not checked
// here, so an inverted window can stand until saveNow refuses it.
void StoreInfoViewModel::setDay(int weekday, int open, int close) {
    WeeklyHours copy = hours_;
    copy[weekday] = {open, close};
    setHours(std::move(copy));
}

void StoreInfoViewModel::togglePerDay() {
    // Changes only what is shown; mixed hours stay as they are when the rows are hidden.
    perDay_ = !perDay_;
    emit changed();
}

void StoreInfoViewModel::toggleShowPast() {
    showPast_ = !showPast_;
    emit changed();
}

void StoreInfoViewModel::setHolidays(std::vector<booking::StoreHoliday> holidays) {
    // The dialog's holiday arrives at the end of the list, and sorting puts it in its place by
    // date key.
    std::stable_sort(holidays.begin(), holidays.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    holidays_ = std::move(holidays);
    emit changed();
}

void StoreInfoViewModel::addHoliday() {
    utils::detach(editHolidayNow(std::nullopt), fileAsCrash(deps_.services));
}

void StoreInfoViewModel::editHoliday(const QString& key) {
    for (const auto& h : holidays_)
        if (h.date == key.toStdString()) {
            // The holiday is copied into the coroutine, so the list can change while the dialog is
            // open. A key that matches nothing opens no dialog.
            utils::detach(editHolidayNow(h), fileAsCrash(deps_.services));
            return;
        }
}

QCoro::Task<> StoreInfoViewModel::editHolidayNow(std::optional<booking::StoreHoliday> holiday) {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    std::vector<std::string> taken;
    // When editing, the holiday's own date is left out so that it can be saved unchanged. When
    // adding, every listed date is taken.
    for (const auto& h : holidays_)
        if (!holiday || h.date != holiday->date)
            taken.push_back(h.date);
    // The dialog's clock captures this copy and not the page, so it still works if the page goes
    // away first.
    const ScreenServices services = deps_.services;
    auto* vm = new HolidayDialogViewModel(holiday, std::move(taken), hours_, dialogs, [services] { return services.now(); });
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/HolidayDialog.qml"));
    const QVariant answer = co_await dialogs->showSettings(url, std::move(properties));
    // The result counts only if the dialog answered true, and it must be read before the view
    // model is let go.
    std::optional<booking::StoreHoliday> result = answer.toBool() ? vm->result() : std::nullopt;
    // Comes before the check below so that the view model is also freed when the page has gone or
    // the dialog was cancelled. Deletion waits for the event loop, as the closing dialog may still
    // refer to it.
    vm->deleteLater();
    if (!result || !*alive)
        co_return;
    // Rebuilt from the current list, so changes made during the wait are kept. An edited holiday
    // is dropped by its old date: moving one from the 24th to the 25th removes the 24th and adds
    // the 25th.
    std::vector<booking::StoreHoliday> next;
    for (const auto& h : holidays_)
        if (!holiday || h.date != holiday->date)
            next.push_back(h);
    next.push_back(std::move(*result));
    setHolidays(std::move(next));
}

void StoreInfoViewModel::removeHoliday(const QString& key) {
    for (const auto& h : holidays_)
        if (h.date == key.toStdString()) {
            utils::detach(removeHolidayNow(h), fileAsCrash(deps_.services));
            return;
        }
}

QCoro::Task<> StoreInfoViewModel::removeHolidayNow(booking::StoreHoliday holiday) {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString label = holidayLabel(holiday);
    const QString message =
        tr3(label + QStringLiteral(" will be removed from the Holidays list. Tap Delete, then the save icon at the top to apply."),
            label + QString::fromUtf8(" 將從假日清單移除。按「刪除」後，再按頁首的儲存圖示才會生效。"),
            label + QString::fromUtf8(" 将从假日清单移除。点击「删除」后，再点击页首的保存图标才会生效。"));
    const QString title = tr3("Delete this holiday?", "刪除這個假日？", "删除这个假日？");
    const QString confirm = tr3("Delete", "刪除", "删除");
    const bool confirmed = co_await dialogs->confirmSettings(title, message, confirm, QString(), true, QStringLiteral("trash"));
    if (!confirmed || !*alive)
        co_return;
    std::vector<booking::StoreHoliday> next;
    // The whole holiday is compared, not just its date, so one that was altered while the question
    // was open is not removed.
    for (const auto& h : holidays_)
        if (!(h == holiday))
            next.push_back(h);
    setHolidays(std::move(next));
}

void StoreInfoViewModel::pickBatchStart() {
    utils::detach(pickBatchNow(true), fileAsCrash(deps_.services));
}

void StoreInfoViewModel::pickBatchEnd() {
    utils::detach(pickBatchNow(false), fileAsCrash(deps_.services));
}

QCoro::Task<> StoreInfoViewModel::pickBatchNow(bool start) {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QDate today = this->today();
    // The end date cannot be picked before the start or before today. With today the 10th, a start
    // on the 15th opens the range at the 15th, and a start on the 5th opens it at the 10th.
    const QDate first = start ? today : (batchStart_ && *batchStart_ > today ? *batchStart_ : today);
    const std::optional<QDate> current = start ? batchStart_ : batchEnd_;
    QDate initial = current.value_or(first);
    if (initial < first)
        initial = first;
    const QDate last(today.year() + 5, 12, 31);
    // A date already chosen beyond the offered range widens it, so the picker never opens on a day
    // outside its own limits.
    const QDate lastShown = initial > last ? initial : last;
    const std::optional<QDate> picked = co_await dialogs->pickDate(initial, first, lastShown);
    if (!picked || !*alive)
        co_return;
    if (start) {
        // A new start after the current end drops that end: start 20th with end 18th leaves it
        // empty. An equal end stays, giving a range of one day.
        const std::optional<QDate> end = batchEnd_ && *batchEnd_ < *picked ? std::nullopt : batchEnd_;
        chooseBatchDates(*picked, end);
    } else {
        chooseBatchDates(batchStart_, *picked);
    }
}

void StoreInfoViewModel::chooseBatchDates(std::optional<QDate> start, std::optional<QDate> end) {
    // Only the field whose date really changed loses its message; picking the same date again
    // keeps it.
    if (start != batchStart_)
        batchStartError_.clear();
    if (end != batchEnd_)
        batchEndError_.clear();
    batchStart_ = start;
    batchEnd_ = end;
    emit changed();
}

void StoreInfoViewModel::submitBatch() {
    const QString required = tr3("Required", "必填", "必填");
    if (!batchStart_ || !batchEnd_) {
        // Each field is judged by itself, so one that is filled loses any earlier message while
        // the empty one is marked.
        batchStartError_ = batchStart_ ? QString() : required;
        batchEndError_ = batchEnd_ ? QString() : required;
        emit changed();
        return;
    }
    const booking::HolidayBatchOutcome outcome =
        booking::mergeClosedRange(holidays_, booking::StoreHoliday::dateKeyOf(*batchStart_),
                                  booking::StoreHoliday::dateKeyOf(*batchEnd_), deps_.services.now());
    // An error leaves the list untouched. The merged list is assigned directly, so the single
    // signal below covers the list, the messages and the dates together.
    if (const auto* merged = std::get_if<booking::HolidayBatchMerged>(&outcome))
        holidays_ = merged->holidays;
    const BatchFeedback feedback = batchFeedback(outcome);
    batchStartError_ = feedback.startError;
    batchEndError_ = feedback.endError;
    // The dates are cleared only when something was added, so after a refusal they are still there
    // to be corrected.
    if (feedback.clearDates) {
        batchStart_.reset();
        batchEnd_.reset();
    }
    emit changed();
    // Errors, and a batch that added nothing, have no toast text and show only at the fields.
    if (AppToast* toast = deps_.services.toast; toast && !feedback.toast.isEmpty()) {
        if (feedback.warningToast)
            toast->warning(feedback.toast, true, 8000);
        else
            toast->success(feedback.toast);
    }
}

void StoreInfoViewModel::autoDetectTimezone() {
    if (detecting_)
        return;
    detecting_ = true;
    emit changed();
    // A detector handed in through deps_ takes precedence over the system look-up. The zone only
    // fills the field, and it is checked and stored with the next save.
    const QString zone = deps_.detectTimezone ? deps_.detectTimezone() : utils::resolveIanaTimezone();
    timezone_ = zone;
    detecting_ = false;
    emit changed();
}

void StoreInfoViewModel::save() {
    // saveNow has the same guard, because leaving the page calls it without passing through here.
    if (saving_)
        return;
    utils::detach(saveNow(), fileAsCrash(deps_.services));
}

// Answers whether the save may go on. With no newly closed day, no appointment source, no conflict
// found or no way to ask, the answer is true; once the question is shown, the user decides.
QCoro::Task<bool> StoreInfoViewModel::confirmClosedDays(std::vector<booking::StoreHoliday> holidays) {
    // Compared with the stored holidays, so days closed by an earlier save are not asked about
    // again.
    const std::vector<std::string> dates = newlyClosedDates(baseline_, holidays, deps_.services.now());
    if (dates.empty() || !deps_.appointments)
        co_return true;
    const std::shared_ptr<bool> alive = alive_;
    // The look-up gets five seconds; a failed or late one lets the save go on unasked.
    struct Lookup {
        std::optional<std::vector<HolidayAppointment>> found;
    };
    // Shared, because a slow look-up may still write its result after this coroutine has stopped
    // waiting and returned.
    const auto lookup = std::make_shared<Lookup>();
    const SharedOutcome outcome;
    const std::shared_ptr<AppointmentWindowSource> source = deps_.appointments;
    // The lambda captures nothing and takes everything by value. Captures belong to the closure,
    // which can be gone while the coroutine is still suspended, whereas parameters live in the
    // coroutine's own frame.
    auto run = [](std::shared_ptr<AppointmentWindowSource> source, std::vector<std::string> dates,
                  std::shared_ptr<Lookup> lookup, SharedOutcome outcome) -> QCoro::Task<> {
        try {
            lookup->found = co_await findHolidayConflicts(*source, std::move(dates));
        } catch (const std::exception& e) {
            qDebug().noquote() << "[StoreInfoScreen] conflict look-up failed:" << e.what();
        }
        // Reached after success and after a caught failure, so a failed look-up ends the wait at
        // once and does not use up the time limit.
        outcome.finish(nullptr);
    };
    utils::detach(run(source, dates, lookup, outcome), {});
    std::unique_ptr<utils::Timer> timer = deps_.services.makeTimer();
    // Whichever finishes first, look-up or timer, ends the wait below.
    timer->start(deps_.conflictLimit, [outcome] { outcome.finish(nullptr); });
    auto wait = outcome.wait();
    co_await wait;
    timer->stop();
    if (!*alive)
        co_return false;
    if (!lookup->found || lookup->found->empty())
        co_return true;
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return true;
    const ConflictText text = holidayConflictText(*lookup->found);
    QVariantMap properties{{QStringLiteral("message"), text.message},
                           {QStringLiteral("lines"), text.lines},
                           {QStringLiteral("more"), text.more}};
    const QVariant reply = co_await dialogs->showSettings(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/HolidayConflictDialog.qml")), std::move(properties));
    // Only a valid, true reply lets the save go on; an invalid one counts as no.
    const bool answer = reply.isValid() && reply.toBool();
    co_return answer && *alive;
}

// Runs the local checks first, then the conflict question, then the write. The checks refuse
// before saving_ is set, so they have no state to undo.
QCoro::Task<> StoreInfoViewModel::saveNow() {
    if (saving_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    AppToast* toast = deps_.services.toast;
    const auto refuse = [toast](const QString& message) {
        if (toast)
            toast->error(message);
    };
    const QString zone = timezone_.trimmed();
    // An empty timezone is allowed; only text that does not look like a zone name is refused.
    if (!zone.isEmpty() && !utils::isLikelyIanaTimezone(zone)) {
        refuse(tr3("Enter a valid timezone (e.g. America/New_York), or use Auto-detect.",
                   "請輸入有效的時區格式（例如 America/New_York），或使用自動偵測。",
                   "请输入有效的时区格式（例如 America/New_York），或使用自动侦测。"));
        co_return;
    }
    if (!isLikelyPhoneNumber(phone_.toStdString())) {
        refuse(tr3("Please enter a valid phone number", "請輸入有效的電話號碼", "请输入有效的电话号码"));
        co_return;
    }
    if (!isLikelyEmail(email_.toStdString())) {
        refuse(tr3("Please enter a valid email address", "請輸入有效的電子郵件地址", "请输入有效的电子邮件地址"));
        co_return;
    }
    // Catches windows that setDay and setShared accepted without checking.
    if (!invertedBusinessHourDays(hours_).empty()) {
        refuse(tr3("Closing time must be after opening time", "關門時間必須晚於開門時間", "关门时间必须晚于开门时间"));
        co_return;
    }
    // One snapshot serves the question, the write and the new stored state, so all three agree.
    // Edits made while the save runs are not part of it.
    const StoreInfo next = draftInfo();
    // Set before the first await, so a second call during the question or the write returns at the
    // guard above.
    saving_ = true;
    emit changed();
    const bool go = co_await confirmClosedDays(next.holidays);
    if (!*alive)
        co_return;
    if (!go) {
        saving_ = false;
        emit changed();
        co_return;
    }
    const std::shared_ptr<StoreInfoRepository> repository = deps_.repository();
    const std::optional<StoreInfo> before = loadedProfile_;
    // Hours that could not be read are written whole, whatever the page holds now.
    const bool whole = !before || hoursUnreadable_;
    const ScreenServices services = deps_.services;
    // Built in statements of their own: a temporary inside a co_await expression is destroyed twice
    // by this compiler.
    const std::function<void(obs::ObsEventDraft)> report = [services](obs::ObsEventDraft draft) {
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        services.file(std::move(draft));
    };
    // Not a coroutine itself: it passes its captures by value to writeStoreInfo, whose frame then
    // owns them for the whole write.
    const std::function<QCoro::Task<>()> write = [repository, before, next, whole] {
        return writeStoreInfo(repository, before, next, whole);
    };
    const std::string label = "StoreInfoScreen";
    const booking::FormSaveResult result = co_await booking::runFormSave(report, label, write);
    if (!result.ok) {
        // The edits stay; the next save sends the same changes again.
        if (*alive) {
            saving_ = false;
            emit changed();
        }
        co_return;
    }
    if (deps_.shared)
        deps_.shared->invalidate();
    if (!*alive)
        co_return;
    // The saved snapshot becomes the state that later saves are compared with.
    loadedProfile_ = next;
    // The whole profile, hours included, has now been written, so the next save can go back to
    // sending changes only.
    hoursUnreadable_ = false;
    // The closed days the user has just accepted are now stored and will not raise the question
    // again.
    baseline_ = next.holidays;
    saving_ = false;
    form_.markStored();
    emit changed();
    if (toast)
        toast->success(tr3("Settings saved", "設定已儲存", "设置已保存"));
}

// ---- branding images ----

void StoreInfoViewModel::setMediaState(const QString& kind, bool busy, const QString& error) {
    // The kind is the start of the key: "logo" gives logoBusy and logoError, so each image has its
    // own state in one map.
    media_[kind + QStringLiteral("Busy")] = busy;
    media_[kind + QStringLiteral("Error")] = error;
    emit changed();
}

void StoreInfoViewModel::reportMediaFailure(const std::string& action, const std::string& kind, std::exception_ptr failure) {
    bool http = false;
    std::optional<int> status;
    try {
        // An exception_ptr can be examined only by throwing it again. Types other than ApiError
        // leave http false and are filed as a plain error.
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        http = true;
        if (e.reply)
            status = e.reply->status;
    } catch (...) {
    }
    qDebug().noquote() << "[StoreMediaTile] " + QString::fromStdString(action) + " failed: " +
                              QString::fromStdString(obs::failureText(failure));
    obs::ObsEventDraft draft;
    draft.type = http ? "api_failure" : "error";
    draft.severity = obs::ObsSeverity::warning;
    // The message carries only the failure's type name; the failure itself travels in draft.error.
    draft.message = "store media tile: " + action + " failed (" + obs::errorTypeName(failure) + ")";
    draft.context["kind"] = kind;
    // An API failure that got no reply still records a status code, as null, which tells it apart
    // from one the server answered.
    if (http)
        draft.context["statusCode"] = status ? models::Json(*status) : models::Json(nullptr);
    draft.error = failure;
    deps_.services.file(std::move(draft));
}

void StoreInfoViewModel::uploadImage(const QString& kind, const QString& path) {
    // The busy state is kept per kind, so a logo and a cover can upload side by side but not two
    // logos. A kind without an entry counts as not busy.
    if (path.isEmpty() || media_.value(kind + QStringLiteral("Busy")).toBool())
        return;
    utils::detach(uploadImageNow(kind, path), fileAsCrash(deps_.services));
}

QCoro::Task<> StoreInfoViewModel::uploadImageNow(QString kind, QString path) {
    const std::shared_ptr<bool> alive = alive_;
    const std::string k = kind.toStdString();
    // Runs before the first await, so a second pick of the same kind is refused from here on. It
    // also clears the message of the last attempt.
    setMediaState(kind, true, QString());
    // Accepts both a file: URL and a plain path; QFile needs the plain path.
    const QString local = path.startsWith(QStringLiteral("file:")) ? QUrl(path).toLocalFile() : path;
    try {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the picked file cannot be read");
        const QByteArray picked = file.readAll();
        // Any kind other than "logo" is processed as a cover.
        QFuture<utils::ProcessedImage> future =
            kind == u"logo" ? utils::processStoreLogo(picked) : utils::processStoreCover(picked);
        const utils::ProcessedImage image = co_await future;
        if (!*alive)
            co_return;
        // The limit is 2 × 1024 × 1024 bytes and applies to the processed image, not the picked
        // file. Exactly 2097152 bytes still passes.
        if (image.bytes.size() > 2097152)
            throw StoreMediaStateError("processed image exceeds 2097152B");
        // No factory and a factory that returns nothing end in the same error.
        const std::shared_ptr<StoreMediaRepository> repository = deps_.media ? deps_.media() : nullptr;
        if (!repository)
            throw StoreMediaStateError("no store media repository");
        const std::string url = co_await repository->upload(image.bytes, image.mimeType.toStdString(), k);
        if (!*alive)
            co_return;
        (kind == u"logo" ? logoUrl_ : coverUrl_) = url;
        if (deps_.shared)
            deps_.shared->invalidate();
        if (kind == u"logo" && !deps_.dataDirectory.isEmpty()) {
            // The device's own copy, which the page records as the logo path on its next save.
            QDir().mkpath(deps_.dataDirectory);
            const QString copy = QDir(deps_.dataDirectory).filePath(QStringLiteral("store_logo.png"));
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves the earlier copy whole.
            QSaveFile out(copy);
            if (!out.open(QIODevice::WriteOnly) || out.write(image.bytes) != image.bytes.size() || !out.commit())
                throw std::runtime_error("the logo copy cannot be written");
            logoPath_ = copy.toStdString();
        }
        setMediaState(kind, false, QString());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!*alive)
            co_return;
        reportMediaFailure("upload", k, failure);
        // A 409 reply is taken to mean that the store is not linked to the cloud, where trying
        // again would not help, so it gets its own message.
        const bool notLinked = network::replyStatus(failure) == 409;
        setMediaState(kind, false,
                      notLinked ? tr3("Connect to the cloud first to upload images", "請先連接雲端才能上傳圖片", "请先连接云端才能上传图片")
                                : tryAgainText());
    }
}

void StoreInfoViewModel::removeImage(const QString& kind) {
    utils::detach(removeImageNow(kind), fileAsCrash(deps_.services));
}

QCoro::Task<> StoreInfoViewModel::removeImageNow(QString kind) {
    const std::shared_ptr<bool> alive = alive_;
    const std::string k = kind.toStdString();
    // Clears the last message before the attempt; a removal is not shown as busy.
    setMediaState(kind, false, QString());
    try {
        const std::shared_ptr<StoreMediaRepository> repository = deps_.media ? deps_.media() : nullptr;
        if (!repository)
            throw StoreMediaStateError("no store media repository");
        // The URL is cleared only after this succeeds, so a failed removal leaves the image on the
        // page.
        co_await repository->remove(k);
    } catch (const network::ApiError&) {
        const std::exception_ptr failure = std::current_exception();
        if (*alive) {
            reportMediaFailure("remove", k, failure);
            setMediaState(kind, false, tryAgainText());
        }
        co_return;
    }
    if (!*alive)
        co_return;
    (kind == u"logo" ? logoUrl_ : coverUrl_).reset();
    // The copy file stays on the device; the page forgets its path.
    if (kind == u"logo")
        logoPath_.reset();
    if (deps_.shared)
        deps_.shared->invalidate();
    emit changed();
}

} // namespace glimmerpad::settings
