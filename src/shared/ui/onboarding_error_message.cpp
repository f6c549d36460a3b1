/*
 * Looks up the sentence for a fault found in a first-run field and returns it in the active
 * language. It checks no input itself: the error already names the broken rule, and limits such as
 * 2–60 characters are plain words inside the texts. A changed rule therefore needs its three texts
 * changed too.
 */
#include "shared/ui/onboarding_error_message.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

// Every case returns at once, so none falls through. There is no default label, which lets a
// compiler that warns about enum switches report an error added without a text.
QString onboardingErrorMessage(utils::OnboardingError error) {
    using E = utils::OnboardingError;
    switch (error) {
    case E::storeNameRequired:
        return tr3("Please enter your store name", "請輸入店名", "请输入店名");
    // Required, length and invalid are separate errors, so an empty name is asked for, while a
    // one-letter name gets the limits.
    case E::storeNameLength:
        return tr3("Store name must be 2–60 characters.", "店名需為 2–60 個字元。", "店名需为 2–60 个字元。");
    case E::storeNameInvalid:
        return tr3("This name contains invalid characters.", "店名含有無效字元。", "店名含有无效字元。");
    case E::phoneRequired:
        return tr3("Phone number is required", "請輸入電話號碼", "请输入电话号码");
    case E::phoneInvalid:
        return tr3("Please enter a valid phone number", "請輸入有效的電話號碼", "请输入有效的电话号码");
    case E::streetRequired:
        return tr3("Street address is required", "請輸入街道地址", "请输入街道地址");
    case E::streetLength:
        return tr3("Street address must be 5–120 characters.", "街道地址需為 5–120 個字元。", "街道地址需为 5–120 个字元。");
    case E::streetPoBox:
        return tr3("P.O. Box addresses are not allowed.", "不接受 P.O. Box 地址。", "不接受 P.O. Box 地址。");
    case E::suiteInvalid:
        return tr3("Suite / Apt can only contain letters and numbers.", "單位／套房只能包含字母與數字。", "单位／套房只能包含字母与数字。");
    case E::cityRequired:
        return tr3("City is required", "請輸入城市", "请输入城市");
    case E::cityInvalid:
        return tr3("Please enter a valid city", "請輸入有效的城市名稱", "请输入有效的城市名称");
    case E::stateRequired:
        return tr3("Please select a state", "請選擇州", "请选择州");
    case E::zipRequired:
        return tr3("ZIP code is required", "請輸入郵遞區號", "请输入邮递区号");
    case E::zipInvalid:
        return tr3("Please enter a valid ZIP code", "請輸入有效的郵遞區號", "请输入有效的邮递区号");
    // The text quotes the choice "Set up later" in each language, so renaming that choice means
    // changing the quotation here.
    case E::hoursRequired:
        return tr3("Open at least one day, or choose Set up later.", "請至少設定一天營業，或選擇「之後再設定」。", "请至少设置一天营业，或选择「之后再设置」。");
    case E::ownerNameRequired:
        return tr3("Please enter your name", "請輸入您的姓名", "请输入您的姓名");
    case E::ownerNameInvalid:
        return tr3("Name must be 2–40 characters and start with a letter or number.", "姓名需為 2–40 個字元，且以字母或數字開頭。", "姓名需为 2–40 个字元，且以字母或数字开头。");
    case E::emailRequired:
        return tr3("Email address is required", "請輸入 Email", "请输入 Email");
    case E::emailInvalid:
        return tr3("Please enter a valid email address", "請輸入有效的 Email", "请输入有效的 Email");
    case E::ipRequired:
        return tr3("Please enter an IP address", "請輸入 IP 位址", "请输入 IP 位址");
    case E::ipInvalid:
        return tr3("Please enter a valid IP address, like 192.168.1.100", "請輸入有效的 IP 位址，例如 192.168.1.100", "请输入有效的 IP 位址，例如 192.168.1.100");
    }
    // Reached only by a value without a case; the caller then gets an empty string and has no
    // words to show.
    return {};
}

} // namespace glimmerpad
