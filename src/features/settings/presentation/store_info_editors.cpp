/*
 * Turns holiday and weekly-hours data into the order, wording and verdicts that the store info
 * page shows. The functions keep no state: they work from their arguments and, for text, the
 * active language, and the current time is passed in. A dialog draft becomes a holiday or a
 * message, while a batch outcome and a list of conflicts become finished sentences. These build on
 * the smaller label functions, so a holiday date reads the same in the list, the checks and the
 * batch messages. Times are minutes after midnight.
 */
#include "features/settings/presentation/store_info_editors.h"

#include "core/utils/date_time_text.h"
#include "core/utils/time_format.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

// Whatever is not English counts as Chinese, so both scripts share one list separator.
bool chineseActive() {
    return activeLanguage() != AppLanguage::English;
}

// Shared by the single-holiday check and the batch section, so both refuse a past date in the same
// words.
QString pastDateText() {
    return tr3("This date has already passed. Pick today or a later date.", "這個日期已經過去，請選擇今天或之後的日期",
               "这个日期已经过去，请选择今天或之后的日期");
}

} // namespace

bool hasMixedHours(const WeeklyHours& hours) {
    const std::vector<int> days = openWeekdays(hours);
    // One open day cannot differ from itself, and returning here also keeps front() below from
    // running on an empty list.
    if (days.size() < 2)
        return false;
    const booking::DayHours& first = hours.at(days.front());
    // With windows 9–5, 9–5 and 10–5 the third day differs from the first, so the hours are mixed.
    return std::any_of(days.begin(), days.end(), [&](int d) { return !(hours.at(d) == first); });
}

QString holidayDateLabel(const QDate& day) {
    return dateText(day, DateTimePattern::WeekdayDate, activeLanguage());
}

QString holidayLabel(const booking::StoreHoliday& holiday) {
    QString label = holidayDateLabel(holiday.day());
    if (!holiday.name.empty())
        label += QStringLiteral(" · ") + QString::fromStdString(holiday.name);
    return label;
}

QString holidaySummary(const booking::StoreHoliday& holiday) {
    if (holiday.closed)
        return tr3("Closed all day", "整天休息", "整天休息");
    // The same 12-hour window text goes into all three languages; only the word before it changes.
    const QString window = utils::formatMinutes12h(holiday.open) + QString::fromUtf8(" – ") + utils::formatMinutes12h(holiday.close);
    return tr3(QStringLiteral("Open ") + window, QString::fromUtf8("營業 ") + window, QString::fromUtf8("营业 ") + window);
}

HolidayListing listHolidays(std::vector<booking::StoreHoliday> holidays, const QDateTime& now) {
    // Date keys are compared as text, so the order is by date only while the key format sorts that
    // way. Holidays with equal keys keep their incoming order.
    std::stable_sort(holidays.begin(), holidays.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    HolidayListing out;
    for (auto& h : holidays)
        (booking::StoreHoliday::isPast(h.date, now) ? out.past : out.upcoming).push_back(std::move(h));
    // Splitting keeps the ascending order in both lists, so only the past one has to be turned
    // round.
    std::reverse(out.past.begin(), out.past.end());
    return out;
}

// The checks run in a fixed order and stop at the first failure: date present, date free, date not
// passed, then the hours. At most one message comes back, and holiday is set only when error is
// empty.
HolidayCheck checkHolidayDraft(const HolidayDraft& draft, const std::optional<std::string>& editedDate,
                               const std::vector<std::string>& takenDates, const QDateTime& now) {
    HolidayCheck out;
    // A missing date and an invalid one get the same answer. This has to come first, because the
    // key below is made from the dereferenced date.
    if (!draft.date || !draft.date->isValid()) {
        out.error = tr3("Pick a date", "請選擇日期", "请选择日期");
        return out;
    }
    const std::string key = booking::StoreHoliday::dateKeyOf(*draft.date);
    // The caller must leave the edited holiday's own date out of takenDates, or saving it
    // unchanged would be refused as a duplicate.
    if (std::find(takenDates.begin(), takenDates.end(), key) != takenDates.end()) {
        out.error = tr3("There is already a holiday on this date", "這個日期已經有假日設定", "这个日期已经有假日设置");
        return out;
    }
    // A holiday may stay on its own date after that date has passed.
    if (key != editedDate && booking::StoreHoliday::isPast(key, now)) {
        // Offering to keep the old date makes sense only when the edited holiday has itself
        // passed. A new holiday, or one still to come, gets the short message.
        if (editedDate && booking::StoreHoliday::isPast(*editedDate, now)) {
            const QString own = holidayDateLabel(*booking::StoreHoliday::parseDateKey(std::string_view(*editedDate)));
            out.error = tr3(QStringLiteral("This date has already passed. Pick today or a later date, or keep this holiday on ") +
                                own + QStringLiteral("."),
                            QString::fromUtf8("這個日期已經過去，請選擇今天或之後的日期，或保留這個假日原本的日期（") + own +
                                QString::fromUtf8("）"),
                            QString::fromUtf8("这个日期已经过去，请选择今天或之后的日期，或保留这个假日原本的日期（") + own +
                                QString::fromUtf8("）"));
        } else {
            out.error = pastDateText();
        }
        return out;
    }
    // Equal times are refused too: 540 to 540 fails and 540 to 541 passes. A closed holiday skips
    // the check, whatever hours the draft still holds.
    if (!draft.closed && draft.open >= draft.close) {
        out.error = tr3("Closing time must be after opening time", "關門時間必須晚於開門時間", "关门时间必须晚于开门时间");
        return out;
    }
    // A name made only of spaces becomes empty, and holidayLabel then leaves out its separator.
    const std::string name = draft.name.trimmed().toStdString();
    out.holiday = draft.closed ? booking::StoreHoliday::closedOn(key, name)
                               : booking::StoreHoliday::openOn(key, name, draft.open, draft.close);
    return out;
}

QString holidayDayList(const std::vector<std::string>& keys) {
    QStringList shown;
    for (std::size_t i = 0; i < keys.size() && i < 5; ++i) {
        const std::optional<QDate> day = booking::StoreHoliday::parseDateKey(std::string_view(keys[i]));
        // A key that does not parse is shown as it stands, so the day does not vanish from the
        // message.
        shown << (day ? holidayDateLabel(*day) : QString::fromStdString(keys[i]));
    }
    QString out = shown.join(chineseActive() ? QString::fromUtf8("、") : QStringLiteral(", "));
    if (keys.size() > 5) {
        // Seven keys show five dates and a k of 2. The subtraction is unsigned, so it must stay
        // behind the size check.
        const QString k = QString::number(keys.size() - 5);
        out += QStringLiteral(" ") + tr3(QStringLiteral("+") + k + QStringLiteral(" more"),
                                         QString::fromUtf8("還有 ") + k + QString::fromUtf8(" 天"),
                                         QString::fromUtf8("还有 ") + k + QString::fromUtf8(" 天"));
    }
    return out;
}

BatchFeedback batchFeedback(const booking::HolidayBatchOutcome& outcome) {
    BatchFeedback out;
    // An error fills one field message and leaves clearDates false and the toast empty, so the
    // user can correct the chosen dates.
    if (const auto* error = std::get_if<booking::HolidayBatchError>(&outcome)) {
        switch (*error) {
        case booking::HolidayBatchError::invalidRange:
            out.endError = tr3("End date must not be earlier than start date", "結束日期不得早於起始日期", "结束日期不得早于起始日期");
            break;
        case booking::HolidayBatchError::rangeTooLarge:
            out.endError = tr3("Range must not exceed 90 days", "日期範圍不得超過 90 天", "日期范围不得超过 90 天");
            break;
        case booking::HolidayBatchError::pastDate:
            out.startError = pastDateText();
            break;
        }
        return out;
    }
    const auto& merged = std::get<booking::HolidayBatchMerged>(outcome);
    const QString days = holidayDayList(merged.skipped);
    // Nothing was added, so the answer appears at the end field instead of in a toast, and the
    // dates stay.
    if (merged.created == 0) {
        out.endError = tr3(QStringLiteral("All of these days are already in the Holidays list: ") + days +
                               QStringLiteral(". Nothing was added."),
                           QString::fromUtf8("這些日期都已在假日清單中：") + days + QString::fromUtf8("。沒有新增任何日期。"),
                           QString::fromUtf8("这些日期都已在假日列表中：") + days + QString::fromUtf8("。没有新增任何日期。"));
        return out;
    }
    out.clearDates = true;
    const QString n = QString::number(merged.created);
    if (!merged.skipped.empty()) {
        out.warningToast = true;
        out.toast = tr3(QStringLiteral("Added ") + n + QStringLiteral(" day(s) to the Holidays list. Already set, skipped: ") +
                            days + QStringLiteral(". Tap the save icon at the top to apply."),
                        QString::fromUtf8("已將 ") + n + QString::fromUtf8(" 天加入假日清單；以下日期原本已設定，已略過：") + days +
                            QString::fromUtf8("。按頁首的儲存圖示才會生效。"),
                        QString::fromUtf8("已将 ") + n + QString::fromUtf8(" 天加入假日列表；以下日期原本已设置，已跳过：") + days +
                            QString::fromUtf8("。点击页首的保存图标才会生效。"));
    } else {
        out.toast = tr3(QStringLiteral("Added ") + n + QStringLiteral(" day(s) to the Holidays list. Tap the save icon at the top to apply."),
                        QString::fromUtf8("已將 ") + n + QString::fromUtf8(" 天加入假日清單。按頁首的儲存圖示才會生效。"),
                        QString::fromUtf8("已将 ") + n + QString::fromUtf8(" 天加入假日列表。点击页首的保存图标才会生效。"));
    }
    return out;
}

ConflictText holidayConflictText(const std::vector<HolidayAppointment>& conflicts) {
    ConflictText out;
    const std::size_t n = conflicts.size();
    const QString count = QString::number(n);
    // Only English needs a singular form. An empty list would read "0 appointments are", so
    // confirmClosedDays does not call this without conflicts.
    out.message = tr3((n == 1 ? QStringLiteral("1 appointment is") : count + QStringLiteral(" appointments are")) +
                          QStringLiteral(" booked on a day you are marking closed. Nothing will be cancelled or moved, so contact those customers yourself."),
                      QString::fromUtf8("有 ") + count + QString::fromUtf8(" 筆預約排在您要設為休息的日子。系統不會取消或移動這些預約，請自行聯絡客人。"),
                      QString::fromUtf8("有 ") + count + QString::fromUtf8(" 笔预约排在您要设为休息的日子。系统不会取消或移动这些预约，请自行联系客人。"));
    const AppLanguage language = activeLanguage();
    // The locale follows the app's language, not the system's, so day and month names match the
    // text around them.
    const QLocale locale = language == AppLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                           : language == AppLanguage::TraditionalChinese
                               ? QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)
                               : QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    const QString dayPattern = language == AppLanguage::English ? QStringLiteral("ddd, MMM d") : QStringLiteral("M月d日 ddd");
    for (std::size_t i = 0; i < n && i < 8; ++i) {
        const HolidayAppointment& a = conflicts[i];
        QString line = locale.toString(a.start.date(), dayPattern) + QStringLiteral(" · ") + timeText(a.start.time(), language) +
                       QStringLiteral(" · ") + a.customerName;
        // Smaller parties add nothing to the line, which is why the English text needs only the
        // plural.
        if (a.partySize >= 2) {
            const QString p = QString::number(a.partySize);
            line += QStringLiteral(" · ") + tr3(p + QStringLiteral(" guests"), p + QString::fromUtf8(" 位客人"), p + QString::fromUtf8(" 位客人"));
        }
        out.lines << line;
    }
    // Eleven conflicts give eight lines and a k of 3; with eight or fewer, more stays empty.
    if (n > 8) {
        const QString k = QString::number(n - 8);
        out.more = tr3(QStringLiteral("+") + k + QStringLiteral(" more"), QString::fromUtf8("另有 ") + k + QString::fromUtf8(" 筆"),
                       QString::fromUtf8("另有 ") + k + QString::fromUtf8(" 笔"));
    }
    return out;
}

} // namespace glimmerpad::settings
