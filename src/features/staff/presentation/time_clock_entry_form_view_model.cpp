#include "features/staff/presentation/time_clock_entry_form_view_model.h"

#include "features/staff/data/time_clock_records.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QLocale>

namespace glimmerpad::staff {

namespace {

QString entryFormText(const QDateTime& at) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(at, QStringLiteral("MMM d · h:mm AP"));
}

} // namespace

TimeClockEntryFormViewModel::TimeClockEntryFormViewModel(QObject* parent) : QObject(parent) {
    startNew();
    connect(&AppLocalizations::instance(), &AppLocalizations::languageChanged, this,
            &TimeClockEntryFormViewModel::changed);
}

void TimeClockEntryFormViewModel::startNew(const QDateTime& now) {
    editing_ = false;
    inAt_ = defaultClockIn(now.isValid() ? now : QDateTime::currentDateTime());
    outAt_ = QDateTime();
    emit changed();
}

void TimeClockEntryFormViewModel::startEdit(const QDateTime& inAt, const QDateTime& outAt) {
    editing_ = true;
    inAt_ = inAt;
    outAt_ = outAt;
    emit changed();
}

void TimeClockEntryFormViewModel::setStaffName(const QString& name) {
    if (name == staffName_)
        return;
    staffName_ = name;
    emit changed();
}

QString TimeClockEntryFormViewModel::inText() const {
    return entryFormText(inAt_);
}

QString TimeClockEntryFormViewModel::outText() const {
    if (outAt_.isValid())
        return entryFormText(outAt_);
    return tr3(QStringLiteral("Still clocked in"), QStringLiteral("上班中"),
                 QStringLiteral("上班中"));
}

void TimeClockEntryFormViewModel::setIn(const QDate& date, int hour, int minute) {
    inAt_ = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    emit changed();
}

void TimeClockEntryFormViewModel::setOut(const QDate& date, int hour, int minute) {
    outAt_ = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    emit changed();
}

void TimeClockEntryFormViewModel::clearOut() {
    outAt_ = QDateTime();
    emit changed();
}

bool TimeClockEntryFormViewModel::submit() {
    if (outAt_.isValid() && outAt_ <= inAt_) {
        AppToast::instance().error(tr3(QStringLiteral("Clock-out must be after clock-in."),
                                         QStringLiteral("下班時間必須晚於上班時間。"),
                                         QStringLiteral("下班时间必须晚于上班时间。")));
        return false;
    }
    emit submitted(inAt_, outAt_);
    return true;
}

} // namespace glimmerpad::staff
