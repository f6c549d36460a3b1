/*
 * Turns a failed appointment operation into one sentence in the staff's language.
 * appointmentErrorMessage first rethrows the failure to sort it by exception type; when no type
 * settles the text, apptCodeOf extracts a refusal code and appointmentRefusalText words it. That
 * function answers only for codes apptWordsCode accepts, so an unfamiliar code ends in the
 * caller's fallback or the general "try again". Nothing here keeps state between calls.
 */
#include "features/appointment/data/appointment_refusal_texts.h"

#include "core/network/http/api_error.h"
#include "core/utils/refusal_words.h"
#include "core/utils/app_language.h"
#include "features/appointment/data/appointment_refusals.h"
#include "features/appointment/data/appt_item.h"
#include "features/checkout/data/checkout_messages.h"

#include <array>
#include <string_view>

namespace glimmerpad::appointment {

namespace {

// The codes the appointment screens word; the rest are no appointment refusal of theirs.
constexpr std::array<std::string_view, 33> kWordedCodes{
    "invalid_timing", "timing_must_cover_all_lines", "order_too_long", "staff_overlap_in_order", "explicit_timing",
    "party_timing", "invalid_edit_line", "invalid_move", "last_service_of_order", "last_service_of_guest",
    "invalid_guests", "cannot_remove_booker", "guest_has_checkout_history", "recurring_party_unsupported",
    "too_many_services_per_guest", "too_many_services_per_group_guest", "invalid_status", "staff_conflict",
    "resource_conflict", "party_over_limit", "party_staff_overlap", "reschedule_request_pending",
    "appointment_not_scheduled", "request_changed", "appointment_time_changed", "invalid_deposit_refund",
    "reopen_ticket_paid", "reopen_ticket_merged", "reopen_deposit_used", "reopen_online_booking", "not_pending",
    "operation_already_applied", "operation_applied_before_restore"};

// Decides whether a code gets a text at all. A new code needs an entry here as well as its words,
// or appointmentRefusalText returns none for it.
bool apptWordsCode(const std::string& code) {
    // Accepted besides the table: "egift_lock" takes its words from checkout, while
    // "mutation_context_changed" goes on to refusalWords like most table entries.
    if (code == "mutation_context_changed" || code == "egift_lock")
        return true;
    for (const auto c : kWordedCodes)
        if (c == code)
            return true;
    return false;
}

// The refusal code a failure carries: a typed refusal's, or the "error" of the reply the client's
// failure holds; none for anything else.
std::optional<std::string> apptCodeOf(const std::exception_ptr& failure) {
    // Rethrowing is how an exception_ptr's type can be examined. The pointer must not be null,
    // since rethrowing null is undefined; appointmentErrorMessage checks that before calling.
    try {
        std::rethrow_exception(failure);
    } catch (const AppointmentRefusalException& e) {
        return e.error.toStdString();
    } catch (const network::ApiError& e) {
        const std::string code = e.errorCode();
        // An empty code counts as no code and falls through to the none at the end.
        if (!code.empty())
            return code;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QString servicesPerGuestLimitText(AppLanguage language, bool group) {
    // The cap is fixed here and not read from the refusal, so it has to agree with the limit that
    // produces these codes.
    const QString cap = QString::number(group ? 3 : 8);
    if (group)
        return tr3(language, QStringLiteral("Group booking: up to ") + cap + QStringLiteral(" services per guest"),
                   QStringLiteral("群組預約每位客人最多 ") + cap + QStringLiteral(" 項服務"),
                   QStringLiteral("群组预约每位客人最多 ") + cap + QStringLiteral(" 项服务"));
    return tr3(language, QStringLiteral("Up to ") + cap + QStringLiteral(" services per guest"),
               QStringLiteral("每位客人最多 ") + cap + QStringLiteral(" 項服務"),
               QStringLiteral("每位客人最多 ") + cap + QStringLiteral(" 项服务"));
}

std::optional<QString> appointmentRefusalText(const std::string& code, AppLanguage language,
                                              const std::optional<QString>& overlapStaff) {
    // None, not a generic sentence, so that the caller can still choose its own fallback.
    if (!apptWordsCode(code))
        return std::nullopt;
    // With "Amy" this gives "Amy cannot do two services at the same time"; an absent or empty name
    // goes on to the general wording below.
    if (code == "staff_overlap_in_order" && overlapStaff && !overlapStaff->isEmpty())
        return tr3(language, *overlapStaff + QStringLiteral(" cannot do two services at the same time"),
                   *overlapStaff + QStringLiteral(" 不能同時做兩個服務"), *overlapStaff + QStringLiteral(" 不能同时做两个服务"));
    if (code == "too_many_services_per_guest")
        return servicesPerGuestLimitText(language, false);
    if (code == "too_many_services_per_group_guest")
        return servicesPerGuestLimitText(language, true);
    if (code == "egift_lock")
        return checkout::egiftRefusalMessage(language, code);
    return refusalWords(language, code, RefusalVoice::appointment);
}

QString apptConflictText(const ConflictInfo& conflict, AppLanguage language, bool use24h) {
    // Only the clock time is kept and passed on as minutes since midnight: 14:00 to 15:30 becomes
    // 840 and 930. The date is not shown.
    const QTime start = conflict.scheduledAt.time();
    const QTime end = conflict.endAt.time();
    const QString range = formatApptTime(start.hour() * 60 + start.minute(), use24h) + QChar(0x2013) +
                          formatApptTime(end.hour() * 60 + end.minute(), use24h);
    const QString& customer = conflict.customerName;
    // An empty staff name is treated like an absent one, which avoids a sentence starting with "
    // is busy".
    if (conflict.staffName && !conflict.staffName->isEmpty()) {
        const QString& staff = *conflict.staffName;
        return tr3(language, staff + QStringLiteral(" is busy ") + range + QStringLiteral(" with ") + customer,
                   staff + QStringLiteral(" 在 ") + range + QStringLiteral(" 已有預約（") + customer + QStringLiteral("）"),
                   staff + QStringLiteral(" 在 ") + range + QStringLiteral(" 已有预约（") + customer + QStringLiteral("）"));
    }
    return tr3(language, QStringLiteral("Booked ") + range + QStringLiteral(" with ") + customer,
               range + QStringLiteral(" 已有預約（") + customer + QStringLiteral("）"),
               range + QStringLiteral(" 已有预约（") + customer + QStringLiteral("）"));
}

QString appointmentErrorMessage(const std::exception_ptr& failure, AppLanguage language, bool use24h,
                                const std::optional<QString>& fallback, const std::optional<QString>& overlapStaff) {
    // First pass: exception types that decide the sentence by themselves. Whatever is not caught
    // by type is swallowed here and examined again by code below.
    try {
        // A null failure is allowed and skips both passes, ending at the fallback.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const AppointmentConflictException& e) {
        // Only the first conflict is named, however many the reply listed.
        if (!e.conflicts.empty())
            return apptConflictText(e.conflicts.front(), language, use24h);
        // Dereferenced without a check, which relies on "staff_conflict" staying in kWordedCodes;
        // the same holds for "resource_conflict" below.
        return *appointmentRefusalText("staff_conflict", language);
    } catch (const ResourceConflictException&) {
        return *appointmentRefusalText("resource_conflict", language);
    } catch (const AppointmentMoveUnsupportedException&) {
        return tr3(language, QStringLiteral("Update the main device to change the staff here. Nothing was changed."),
                   QStringLiteral("請先更新主機才能在此更換員工。預約沒有變更。"),
                   QStringLiteral("请先更新主机才能在此更换员工。预约没有变更。"));
    } catch (...) {
    }
    // Second pass: each step may come up empty, and a failure without a code, or with a code that
    // has no text, drops to the fallback.
    if (failure)
        if (const auto code = apptCodeOf(failure))
            if (auto text = appointmentRefusalText(*code, language, overlapStaff))
                return *text;
    if (fallback)
        return *fallback;
    return tr3(language, QStringLiteral("Couldn't complete that action. Please try again."),
               QStringLiteral("操作失敗，請再試一次。"), QStringLiteral("操作失败，请再试一次。"));
}

} // namespace glimmerpad::appointment
