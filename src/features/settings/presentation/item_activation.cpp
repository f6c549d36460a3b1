/*
 * Asks staff to confirm enabling or disabling a menu item, awaits the caller's action and reports
 * how it ended. The same kind and direction select the dialog's words and help to classify a
 * failure. A failure with words of its own is only shown, while any other is also filed as a
 * warning and shown with a general text. Whether the screen is still there is asked again after
 * each wait, so a toast appears only while it is.
 */
#include "features/settings/presentation/item_activation.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <typeinfo>

namespace glimmerpad::settings {

// The returned word goes into the filed message, so changing it changes the text of the reports.
const char* menuItemKindName(MenuItemKind kind) {
    return kind == MenuItemKind::service ? "service" : "product";
}

// An empty result has a meaning for the caller: the failure is unexpected and must be filed.
std::optional<QString> expectedItemActivationFailureText(MenuItemKind kind, bool active, const std::exception_ptr& failure) {
    const int status = network::replyStatus(failure);
    const std::string code = network::replyCode(failure);
    // Both the status and the code must match, so a 409 with another code falls through to the
    // checks below.
    if (status == 409 && code == "duplicate_sku")
        return tr3("Another active product already uses this SKU. Change its SKU or disable it first.",
                   "已有另一個啟用中的商品使用相同 SKU，請先修改或停用該商品。",
                   "已有另一个启用中的商品使用相同 SKU，请先修改或停用该商品。");
    // A primary whose software has no service activation route answers a bare 404.
    if (status == 404 && code.empty() && kind == MenuItemKind::service && active)
        return tr3("Update the main device first, then try again.", "請先更新主機版本，再試一次。",
                   "请先更新主机版本，再试一次。");
    if (const auto deposit = booking::depositConfigErrorOf(failure))
        return booking::depositFormErrorText(*deposit);
    return std::nullopt;
}

namespace {

struct ActivationTexts {
    QString title;
    QString message;
    QString confirm;
};

ActivationTexts activationTexts(MenuItemKind kind, bool active, const QString& name) {
    const bool service = kind == MenuItemKind::service;
    ActivationTexts t;
    if (active) {
        t.title = service ? tr3("Enable Service", "啟用服務項目", "启用服务项目") : tr3("Enable Product", "啟用商品", "启用商品");
        const QString second =
            service ? tr3("It will appear in the service list again.", "啟用後會重新出現在服務清單中。",
                          "启用后会重新出现在服务清单中。")
                    : tr3("It will appear in the product list again.", "啟用後會重新出現在商品清單中。",
                          "启用后会重新出现在商品清单中。");
        // The name is filled in after the language is chosen and before the second sentence is
        // added. For "Cut" the English text is: Enable "Cut"?, a line break, then the sentence
        // about the list.
        t.message = tr3(QStringLiteral("Enable \"%1\"?"), QStringLiteral("確定要啟用「%1」？"), QStringLiteral("确定要启用「%1」？"))
                        .arg(name) +
                    u'\n' + second;
        t.confirm = tr3("Enable", "啟用", "启用");
    } else {
        t.title = service ? tr3("Disable Service", "停用服務項目", "停用服务项目") : tr3("Disable Product", "停用商品", "停用商品");
        const QString second =
            service ? tr3("It will no longer appear in the service list.", "停用後不會出現在服務清單中。",
                          "停用后不会出现在服务清单中。")
                    : tr3("It will no longer appear in the product list.", "停用後不會出現在商品清單中。",
                          "停用后不会出现在商品清单中。");
        t.message = tr3(QStringLiteral("Disable \"%1\"?"), QStringLiteral("確定要停用「%1」？"), QStringLiteral("确定要停用「%1」？"))
                        .arg(name) +
                    u'\n' + second;
        t.confirm = tr3("Disable", "停用", "停用");
    }
    return t;
}

// Outside the coroutine: GCC 12 mishandles braced initialisers in a coroutine frame.
obs::ObsEventDraft activationFailureEvent(MenuItemKind kind, bool active, std::exception_ptr failure) {
    std::string typeName = "unknown";
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr, so the pointer must
        // not be null. Through the reference, typeid gives the thrown class and not
        // std::exception; something that does not derive from std::exception stays "unknown".
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        typeName = typeid(e).name();
    } catch (...) {
    }
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("menu item ") + (active ? "enable" : "disable") + " failed (" + menuItemKindName(kind) +
                    ", " + typeName + ")";
    draft.context = nlohmann::ordered_json::object();
    draft.context["reason"] = "menu_item_toggle";
    draft.context["screen"] = "settings";
    // Moved only here, because the rethrow above still needed the pointer.
    draft.error = std::move(failure);
    return draft;
}

} // namespace

QCoro::Task<> confirmAndSetItemActive(ScreenServices services, bool active, std::function<QCoro::Task<>()> action,
                                      QString name, MenuItemKind kind, std::function<bool()> mounted) {
    // An empty function counts as present. The lambda refers to a parameter, which lives in the
    // coroutine frame as long as the lambda does.
    const auto present = [&mounted] { return !mounted || mounted(); };
    // Without dialogs the question cannot be asked, so the action never runs.
    if (!services.dialogs)
        co_return;
    const ActivationTexts texts = activationTexts(kind, active, name);
    const QString icon = active ? QStringLiteral("check") : QStringLiteral("block");
    const bool confirmed =
        co_await services.dialogs->confirmSettings(texts.title, texts.message, texts.confirm, QString(), !active, icon);
    // A screen that went away while the dialog was open stops the write, even after a yes.
    if (!confirmed || !present())
        co_return;
    std::exception_ptr failure;
    try {
        // From here on the outcome is handled to the end; a screen that closes during the wait
        // only loses its toast.
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::optional<QString> expected = expectedItemActivationFailureText(kind, active, failure);
        // Filing does not depend on the screen, so an unexpected failure is recorded also after it
        // has closed.
        if (!expected)
            services.file(activationFailureEvent(kind, active, failure));
        if (present() && services.toast)
            services.toast->error(expected.value_or(tr3("Couldn't update the item. Please try again.",
                                                        "更新失敗，請再試一次。", "更新失败，请再试一次。")));
        co_return;
    }
    // The primary names the catalogue on its reply: every catalogue read loads again, also when the
    // screen has gone.
    if (present() && services.toast)
        services.toast->success(active ? tr3("Item enabled", "品項已啟用", "品项已启用")
                                       : tr3("Item disabled", "品項已停用", "品项已停用"));
}

} // namespace glimmerpad::settings
