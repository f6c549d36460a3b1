/*
 * Sorts a caught failure by rethrowing it and turns it into one sentence for staff. API errors
 * without a reply are told apart by their kind. Those with a reply try the feature's own words
 * first, then the shared refusal words for the code, and only then the HTTP status, so the most
 * specific text wins.
 */
#include "shared/ui/failure_text.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "core/utils/refusal_words.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

namespace {

QString unreachableText() {
    return tr3(QStringLiteral("Can't reach the main device. Check the connection and try again."),
               QStringLiteral("無法連線到主機，請檢查連線後再試一次。"),
               QStringLiteral("无法连接到主机，请检查连接后再试一次。"));
}

} // namespace

QString errorTextForStaff(const std::exception_ptr& failure, const RefusalTexts& refusals) {
    try {
        // Rethrowing a null exception_ptr is undefined behaviour; a null failure skips it and ends
        // at the general text.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // Every case of the switch returns, so the code after this block can rely on a reply being
        // there.
        if (!e.reply) {
            switch (e.kind) {
            case network::ApiErrorKind::sendTimeout:
            case network::ApiErrorKind::receiveTimeout:
            case network::ApiErrorKind::connectionTimeout:
                return tr3(QStringLiteral("The main device didn't answer in time. Please try again."),
                           QStringLiteral("主機沒有及時回應，請再試一次。"), QStringLiteral("主机没有及时回应，请再试一次。"));
            case network::ApiErrorKind::badResponse:
                return tr3(QStringLiteral("The main device's answer couldn't be read. Please try again."),
                           QStringLiteral("無法讀取主機的回應，請再試一次。"), QStringLiteral("无法读取主机的回应，请再试一次。"));
            default:
                return unreachableText();
            }
        }
        const std::string code = e.errorCode();
        // An empty std::function would throw when called, hence the test. A feature that does not
        // know the code gives no text, and the search goes on.
        if (refusals && !code.empty())
            if (auto text = refusals(code))
                return *text;
        const int status = e.reply->status;
        if (auto text = refusalWords(activeLanguage(), code))
            return *text;
        // Reached when the code has no shared words: a 401 with an unknown code borrows those of
        // "missing_action_token". The result is dereferenced unchecked here and for 403 and 429,
        // so refusalWords must keep these three entries in each language.
        if (status == 401)
            return *refusalWords(activeLanguage(), "missing_action_token");
        if (status == 403)
            return *refusalWords(activeLanguage(), "permission_denied");
        if (status == 404)
            return tr3(QStringLiteral("This record no longer exists on the main device."),
                       QStringLiteral("主機上已沒有這筆資料。"), QStringLiteral("主机上已没有这笔资料。"));
        if (status == 429)
            return *refusalWords(activeLanguage(), "rate_limited");
        if (status >= 500)
            return tr3(QStringLiteral("The main device ran into a problem. Please try again."),
                       QStringLiteral("主機發生問題，請再試一次。"), QStringLiteral("主机发生问题，请再试一次。"));
        // What is left has a reply but no known code or special status, for example a 409 with an
        // unknown code.
        return tr3(QStringLiteral("The main device refused this request."), QStringLiteral("主機拒絕了這項要求。"),
                   QStringLiteral("主机拒绝了这项要求。"));
    } catch (const models::JsonDecodeError&) {
        return tr3(QStringLiteral("The main device's answer couldn't be read. Please try again."),
                   QStringLiteral("無法讀取主機的回應，請再試一次。"), QStringLiteral("无法读取主机的回应，请再试一次。"));
    } catch (...) {
    }
    return tr3(QStringLiteral("Something went wrong. Please try again."), QStringLiteral("發生錯誤，請再試一次。"),
               QStringLiteral("发生错误，请再试一次。"));
}

} // namespace glimmerpad
