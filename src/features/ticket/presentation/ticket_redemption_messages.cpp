/*
 * Turns a failed redemption into the sentence the user reads, in the active language. The code
 * lookup answers for a fixed set of refusal codes and gives nothing otherwise; the exception
 * mapper calls it for a 409 reply and supplies its own text for a 403 and for other failures.
 */
#include "features/ticket/presentation/ticket_redemption_messages.h"

#include "core/network/http/api_error.h"
#include "core/utils/refusal_words.h"
#include "shared/l10n/app_localizations.h"

#include <set>

namespace glimmerpad::ticket {

std::optional<QString> packageRefusalText(const std::string& code, bool partyTicket) {
    static const std::set<std::string> explained{"package_insufficient",        "package_scope",
                                                 "package_expired",             "package_wrong_customer",
                                                 "package_invalid",             "package_limit_reached",
                                                 "package_daily_limit_reached", "package_weekly_limit_reached",
                                                 "package_pay_for_card",        "package_wrong_service",
                                                 "certificate_not_a_package"};
    if (!explained.count(code))
        return std::nullopt;
    return refusalWords(activeLanguage(), code, partyTicket ? RefusalVoice::partyTicket : RefusalVoice::shared);
}

QString redemptionErrorMessage(const std::exception_ptr& failure, bool partyTicket) {
    // Fetched before the rethrow as the fallback for a 409. The optional is dereferenced at once,
    // so the word list must hold ticket_closed.
    const QString closed = *refusalWords(activeLanguage(), "ticket_closed");
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // An ApiError without a reply counts as status 0 and ends at the general text below.
        const int status = e.reply ? e.reply->status : 0;
        if (status == 403)
            return *refusalWords(activeLanguage(), "permission_denied", RefusalVoice::ticketEdit);
        if (status == 409) {
            const std::string code = e.errorCode();
            // A 409 with package_expired gets that code's words; a code outside the set reads as a
            // closed ticket.
            return packageRefusalText(code, partyTicket).value_or(closed);
        }
    } catch (...) {
    }
    return tr3("Couldn't save this change. Please try again.", "無法儲存這項變更，請再試一次。", "无法保存这项变更，请再试一次。");
}

} // namespace glimmerpad::ticket
