/*
 * Turns the error text of a refused staff request into wording for the user, in the active
 * language. The clock-window parser is asked first, then a chain of fixed prefixes, and the
 * general refusal lookup takes what is left.
 */
#include "features/staff/presentation/staff_refusals.h"

#include "core/utils/refusal_words.h"
#include "features/staff/data/time_clock_records.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::staff {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    // Starting at position 0, rfind can match only at the front, so it doesn't search the rest of
    // the text.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::optional<QString> staffRefusalText(const std::string& error) {
    const QString text = QString::fromStdString(error);
    if (auto window = clockWindowMessage(text, activeLanguage()))
        return window;
    // Prefixes are compared, so details after them, such as an id, don't matter. The match is
    // case-sensitive, and reworded errors fall through to refusalWords().
    if (startsWith(error, "No time-clock entry"))
        return tr3(QStringLiteral("This clock record no longer exists."), QStringLiteral("這筆打卡紀錄已不存在。"),
                   QStringLiteral("这笔打卡纪录已不存在。"));
    if (startsWith(error, "No open clock-in for staffId"))
        return tr3(QStringLiteral("This staff member isn't clocked in."), QStringLiteral("這位員工目前未打卡上班。"),
                   QStringLiteral("这位员工目前未打卡上班。"));
    if (startsWith(error, "startMinute must be"))
        return tr3(QStringLiteral("A shift must end after it starts, within the same day."),
                   QStringLiteral("班次必須在同一天內，且結束時間晚於開始時間。"),
                   QStringLiteral("班次必须在同一天内，且结束时间晚于开始时间。"));
    if (startsWith(error, "Overlapping shifts"))
        return tr3(QStringLiteral("Shifts on the same day can't overlap."), QStringLiteral("同一天的班次不能重疊。"),
                   QStringLiteral("同一天的班次不能重叠。"));
    return refusalWords(activeLanguage(), error);
}

} // namespace glimmerpad::staff
