/*
 * Builds the deposit section's texts from a rule and the lists of services and staff. The counts,
 * labels and names pass through the same two tests for a marked row, so they agree with one
 * another. A list that is not known gives no count and no text, and nothing is kept between calls.
 */
#include "features/settings/presentation/deposit_section_texts.h"

#include "core/utils/app_language.h"
#include "core/utils/money_format.h"
#include "features/settings/presentation/deposit_settings_draft.h"
#include "features/settings/presentation/store_info_editors.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/day_time_pickers.h"

namespace glimmerpad::settings {

namespace {

QString listAmount(std::int64_t cents) { return utils::formatMoneyListAmount(static_cast<double>(cents) / 100.0); }

bool depositTextsInChinese() { return activeLanguage() != AppLanguage::English; }

// A row that is no longer active counts as unmarked even if it still carries the mark.
bool markedService(const models::ServiceDto& s) { return s.isActive && s.bookingDepositRequired; }
bool markedStaff(const staff::StaffDto& s) { return s.isActive && s.bookingDepositRequired; }

} // namespace

// 1440 wraps to hour 0 on the way, and 1020 gives 17:00 on the 24-hour clock.
QString formatMinuteOfDay(int minute, bool use24Hour) {
    const TimeOfDay t = minuteToTimeOfDay(minute);
    return ClockFormat::formatWith(t.hour, t.minute, use24Hour);
}

// The first part is always added, so the summary is never empty. The mode decides the value's
// unit: 20 is 20% in percent mode, while 2000 in fixed mode is cents, an amount of 20.
QString depositSummary(const booking::BookingDepositSettings& s, bool use24Hour) {
    QStringList parts;
    if (s.bookingDepositMode == "percent" && s.bookingDepositValue)
        parts << tr3("Deposit: %1% of each service", "定金：每項服務的 %1%", "定金：每项服务的 %1%").arg(*s.bookingDepositValue);
    else if (s.bookingDepositMode == "fixed" && s.bookingDepositValue)
        parts << tr3("Deposit: %1 per booking", "定金：每筆預約 %1", "定金：每笔预约 %1").arg(listAmount(*s.bookingDepositValue));
    else
        parts << tr3("Deposit: amount not set", "定金：未設定金額", "定金：未设置金额");
    if (s.bookingDepositNewCustomersOnly)
        parts << tr3("only new customers", "僅限新顧客", "仅限新顾客");
    if (s.bookingDepositMinTotalCents)
        parts << tr3("bookings of %1 or more", "預約金額 %1 以上", "预约金额 %1 以上").arg(listAmount(*s.bookingDepositMinTotalCents));
    for (const auto& w : s.peakWindows)
        parts << weekdayShortLabel(w.weekday) + QLatin1Char(' ') + formatMinuteOfDay(w.startMinute, use24Hour) +
                     QStringLiteral("–") + formatMinuteOfDay(w.endMinute, use24Hour);
    // Only "selected" is mentioned; any other scope adds no words.
    if (s.bookingDepositServicesScope == "selected")
        parts << tr3("selected services only", "僅限指定服務", "仅限指定服务");
    if (s.bookingDepositStaffScope == "selected")
        parts << tr3("selected staff only", "僅限指定員工", "仅限指定员工");
    return parts.join(QStringLiteral(" · "));
}

// None and 0 differ: DepositSettingsDraft::validate() puts 1 in place of an unknown count but
// takes 0 as it stands.
std::optional<std::int64_t> depositSelectedServiceCount(const std::optional<std::vector<models::ServiceDto>>& services) {
    if (!services)
        return std::nullopt;
    std::int64_t n = 0;
    for (const auto& s : *services)
        n += markedService(s) ? 1 : 0;
    return n;
}

std::optional<std::int64_t> depositSelectedStaffCount(const std::optional<std::vector<staff::StaffDto>>& staff) {
    if (!staff)
        return std::nullopt;
    std::int64_t n = 0;
    for (const auto& s : *staff)
        n += markedStaff(s) ? 1 : 0;
    return n;
}

QStringList depositSelectedServiceLabels(const std::optional<std::vector<models::ServiceDto>>& services) {
    QStringList out;
    if (!services)
        return out;
    for (const auto& s : *services) {
        if (!markedService(s))
            continue;
        // Stays empty when the service has no value or another mode, and the label is then the
        // name alone. A value of 20 in percent mode gives "Name (20%)" in English and full-width
        // parentheses in Chinese.
        QString amount;
        if (s.bookingDepositMode == u"percent" && s.bookingDepositValue)
            amount = QString::number(*s.bookingDepositValue) + QLatin1Char('%');
        else if (s.bookingDepositMode == u"fixed" && s.bookingDepositValue)
            amount = listAmount(*s.bookingDepositValue);
        if (amount.isEmpty())
            out << s.name;
        else if (depositTextsInChinese())
            out << s.name + QStringLiteral("（") + amount + QStringLiteral("）");
        else
            out << s.name + QStringLiteral(" (") + amount + QLatin1Char(')');
    }
    return out;
}

QStringList depositSelectedStaffNames(const std::optional<std::vector<staff::StaffDto>>& staff) {
    QStringList out;
    if (!staff)
        return out;
    for (const auto& s : *staff)
        if (markedStaff(s))
            out << s.name;
    return out;
}

// Looks at every active service, marked for a deposit or not.
QString depositUnpricedWarning(const std::optional<std::vector<models::ServiceDto>>& services) {
    if (!services)
        return QString();
    QStringList names;
    for (const auto& s : *services)
        if (s.isActive && s.priceType != u"fixed")
            names << s.name;
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return tr3("1 service has no fixed price and won't take a deposit: ", "1 項服務沒有固定價格，不會收取定金：",
                   "1 项服务没有固定价格，不会收取定金：") +
               names.front();
    // The count is put in before the names are appended, so a service name containing "%1" is left
    // as it is.
    return tr3("%1 services have no fixed price and won't take a deposit: ", "%1 項服務沒有固定價格，不會收取定金：",
               "%1 项服务没有固定价格，不会收取定金：")
               .arg(names.size()) +
           names.join(QStringLiteral(", "));
}

} // namespace glimmerpad::settings
