#include "features/ticket/presentation/ticket_redemption_messages.h"

#include "core/network/http/api_error.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

std::optional<QString> packageRefusalText(const std::string& code, bool partyTicket) {
    if (code == "package_insufficient")
        return tr3("Not enough balance on this package", "套餐餘額不足", "套餐余额不足");
    if (code == "package_scope")
        return tr3("This package doesn't cover the full amount due", "此套餐無法折抵完整金額", "此套餐无法折抵完整金额");
    if (code == "package_expired")
        return tr3("This package has expired", "此套餐已過期", "此套餐已过期");
    if (code == "package_wrong_customer")
        return partyTicket
                   ? tr3("That package card belongs to a different customer. Split this guest off the ticket to use their own package.",
                         "該套餐卡屬於其他顧客。請先將此客人拆成獨立帳單，再使用其本人的套餐。",
                         "该套餐卡属于其他顾客。请先将此客人拆成独立账单，再使用其本人的套餐。")
                   : tr3("That package card belongs to a different customer", "該套餐卡屬於其他顧客", "该套餐卡属于其他顾客");
    if (code == "package_invalid")
        return tr3("This package can't be used for payment", "此套餐無法用於付款", "此套餐无法用于付款");
    if (code == "package_limit_reached")
        return tr3("This package's usage limit has been reached", "此套餐已達使用上限", "此套餐已达使用上限");
    if (code == "package_daily_limit_reached")
        return tr3("This package has reached its daily limit", "此套餐已達今日使用上限", "此套餐已达今日使用上限");
    if (code == "package_weekly_limit_reached")
        return tr3("This package has reached its weekly limit", "此套餐已達本週使用上限", "此套餐已达本周使用上限");
    if (code == "package_pay_for_card")
        return tr3("This sale includes a gift card or package — pay with cash, card, or split instead",
                   "此單包含禮品卡或套餐銷售，請改用現金、刷卡或分開付款", "此单包含礼品卡或套餐销售，请改用现金、刷卡或分开付款");
    if (code == "package_wrong_service")
        return tr3("This package doesn't cover this service", "此套餐不適用於這項服務", "此套餐不适用于这项服务");
    if (code == "certificate_not_a_package")
        return tr3("This ticket sells a Gift Certificate as a package. Remove that line from the ticket.",
                   "此單把服務券當作套餐販售，請從單上移除該項目。", "此单把服务券当作套餐销售，请从单上移除该项目。");
    return std::nullopt;
}

QString redemptionErrorMessage(const std::exception_ptr& failure, bool partyTicket) {
    const QString closed = tr3("Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑");
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        const int status = e.reply ? e.reply->status : 0;
        if (status == 403)
            return tr3("Your role can't edit this order. Ask a manager to approve it.", "你的角色沒有編輯這張單的權限，請找主管授權。",
                       "你的角色没有编辑这张单的权限，请找主管授权。");
        if (status == 409) {
            const std::string code = e.errorCode();
            if (code == "ticket_not_open")
                return closed;
            return packageRefusalText(code, partyTicket).value_or(closed);
        }
    } catch (...) {
    }
    return tr3("Couldn't save this change. Please try again.", "無法儲存這項變更，請再試一次。", "无法储存这项变更，请再试一次。");
}

} // namespace glimmerpad::ticket
