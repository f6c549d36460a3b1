/*
 * Runs a form's save action and sorts its failure into three groups: a deposit refusal returned to
 * the form, a PIN conflict left unreported, and anything else filed as a warning event. A form
 * awaits runFormSave() and, when the result carries a deposit refusal, can pass it to
 * depositFormErrorText() for the words to show. No state is kept between calls.
 */
#include "features/booking/presentation/deposit_form_save.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::booking {

namespace {

bool isPinInUse(const std::exception_ptr& failure) {
    // Both the status and the code must match, so a 409 with another code is still reported.
    return network::replyStatus(failure) == 409 && network::replyCode(failure) == "pin_in_use";
}

obs::ObsEventDraft saveFailedEvent(const std::string& label, const std::exception_ptr& failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    // The message names only the error's type; the exception itself travels in draft.error.
    draft.message = label + ": save failed (" + obs::errorTypeName(failure) + ")";
    draft.context = nlohmann::ordered_json::object();
    draft.context["reason"] = "save";
    draft.context["screen"] = "settings";
    draft.error = failure;
    return draft;
}

} // namespace

// The parameters are taken by value so that they live in the coroutine's frame while the action is
// suspended; references could outlive the caller's objects.
QCoro::Task<FormSaveResult> runFormSave(std::function<void(obs::ObsEventDraft)> report, std::string label,
                                        std::function<QCoro::Task<>()> action) {
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Kept in a local so that sorting and reporting happen after the handler has ended, on one
        // path.
        failure = std::current_exception();
    }
    FormSaveResult result;
    if (!failure) {
        result.ok = true;
        co_return result;
    }
    result.deposit = depositConfigErrorOf(failure);
    // A PIN conflict comes back with ok false and no deposit refusal, and files nothing. An empty
    // report function skips filing as well.
    if (!result.deposit && !isPinInUse(failure) && report) {
        // Reporting is secondary: if it throws, the caller still gets the result of the save.
        try {
            report(saveFailedEvent(label, failure));
        } catch (...) {
        }
    }
    co_return result;
}

// Chooses by the refusal's code. The percent flag matters only for the out-of-range code, where it
// picks between the 1 to 100 text and the above $0 text.
QString depositFormErrorText(const DepositConfigError& error, bool percent) {
    const std::string& code = error.error;
    if (code == "deposit_service_unpriced")
        return tr3("This service doesn't have a fixed price, so it can't require a deposit. Set a fixed price or turn the deposit off.",
                   "此服務沒有固定價格，因此無法要求定金。請設定固定價格，或關閉定金。",
                   "此服务没有固定价格，因此无法要求定金。请设置固定价格，或关闭定金。");
    if (code == "deposit_scope_selected_empty") {
        // The same code covers staff and services, and the field tells them apart; any field other
        // than the staff scope gets the services wording.
        if (error.field == "bookingDepositStaffScope")
            return tr3("The store rule is set to Selected staff and this is the last one marked. Choose All staff in Appointment settings first, or mark another staff member.",
                       "店家規則設為「指定員工」，而這是最後一位標記的員工。請先在預約設定中選擇「所有員工」，或標記另一位員工。",
                       "店家规则设为“指定员工”，而这是最后一位标记的员工。请先在预约设置中选择“所有员工”，或标记另一位员工。");
        return tr3("The store rule is set to Selected services and this is the last one marked. Choose All services in Appointment settings first, or mark another service.",
                   "店家規則設為「指定服務」，而這是最後一項標記的服務。請先在預約設定中選擇「所有服務」，或標記另一項服務。",
                   "店家规则设为“指定服务”，而这是最后一项标记的服务。请先在预约设置中选择“所有服务”，或标记另一项服务。");
    }
    if (code == "deposit_mode_required")
        return tr3("Choose Percent or Fixed amount.", "請選擇百分比或固定金額。", "请选择百分比或固定金额。");
    if (code == "deposit_value_out_of_range")
        return percent ? tr3("Enter a percent from 1 to 100.", "請輸入 1 到 100 的百分比。", "请输入 1 到 100 的百分比。")
                       : tr3("Enter an amount above $0.", "請輸入大於 $0 的金額。", "请输入大于 $0 的金额。");
    // Codes not handled above end here, so an unfamiliar refusal still gives the staff a text.
    return tr3("These deposit settings could not be saved. Check them and try again.",
               "無法儲存這些定金設定。請檢查後再試一次。", "无法保存这些定金设置。请检查后再试一次。");
}

} // namespace glimmerpad::booking
