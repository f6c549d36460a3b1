/*
 * Checks the words staff read when the primary refuses a request, in English, Traditional Chinese
 * and Simplified Chinese. The first test asks refusalWords directly with a language, a code and
 * the voice of the step that asked. The second wraps a status and code in an ApiError and passes
 * it through errorTextForStaff, which follows the active language and can take a screen's own
 * texts. Both compare the three readings with expectWords, so a changed sentence has to be changed
 * here in all three languages.
 */
#include "core/network/http/api_error.h"
#include "core/utils/refusal_words.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/failure_text.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Builds the exception a caller would catch for a refused request. An empty code gives the body
// {}, a refusal that names no reason, so only the status is left to choose the words. The code is
// put into the JSON unescaped and must therefore hold no quotes or backslashes.
std::exception_ptr refusal(int status, const std::string& code) {
    network::ApiReply reply;
    reply.status = status;
    reply.body = code.empty() ? std::string("{}") : "{\"error\":\"" + code + "\"}";
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

struct Words {
    const char* en;
    const char* hant;
    const char* hans;
};

void expectWords(const std::optional<QString>& en, const std::optional<QString>& hant, const std::optional<QString>& hans,
                 const Words& want) {
    // The check must be fatal, because the lines below dereference all three values. It ends only
    // this helper, so a table loop in the caller goes on with its next row.
    ASSERT_TRUE(en && hant && hans);
    EXPECT_EQ(*en, QString::fromUtf8(want.en));
    EXPECT_EQ(*hant, QString::fromUtf8(want.hant));
    EXPECT_EQ(*hans, QString::fromUtf8(want.hans));
}

class RefusalWordsText : public ::testing::Test {
protected:
    // The language loop ends on Simplified Chinese, and the active language is shared by the tests
    // that follow. TearDown also runs after a failed assertion, so English is restored either way.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

// The language is passed in as an argument here, so this test needs no fixture to restore the
// active one.
TEST(RefusalWords, EachCodeReadsItsStepsWordsOrTheCataloguesInEveryLanguage) {
    struct Case {
        const char* code;
        RefusalVoice voice;
        Words words;
    };
    // Words are found by the pair of code and voice, and a voice without its own entry reads the
    // catalogue. The checkout voice shows both: ticket_closed reads the shared sentence, while
    // permission_denied speaks of a discount that needs approval. The same code may thus appear in
    // several rows with different words.
    const Case cases[] = {
        // The catalogue, whoever asks.
        {"ticket_closed", RefusalVoice::shared, {"Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"}},
        {"ticket_closed", RefusalVoice::checkout, {"Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"}},
        {"package_expired", RefusalVoice::partyTicket, {"This package has expired", "此套餐已過期", "此套餐已过期"}},
        {"pin_in_use", RefusalVoice::shared,
         {"This PIN is already in use. Choose another one.", "此 PIN 已被使用，請選擇其他 PIN。", "此 PIN 已被使用，请选择其他 PIN。"}},
        {"invalid_line", RefusalVoice::shared,
         {"These items changed on another device. Close this and open it again. Nothing was changed.",
          "這些項目已在其他裝置上變更。請關閉後重新開啟。未做任何變更。", "这些项目已在其他设备上变更。请关闭后重新打开。未做任何变更。"}},
        {"permission_denied", RefusalVoice::shared,
         {"You don't have permission to do this. Ask a manager.", "您沒有執行此操作的權限，請洽詢經理。", "您没有执行此操作的权限，请询问经理。"}},
        // A step's own words for the same code.
        {"permission_denied", RefusalVoice::ticketEdit,
         {"Your role can't edit this order. Ask a manager to approve it.", "你的角色沒有編輯這張單的權限，請找主管授權。",
          "你的角色没有编辑这张单的权限，请找主管授权。"}},
        {"permission_denied", RefusalVoice::checkout,
         {"This discount needs manager approval. Ask a manager to approve it, then try again.",
          "此折扣需要主管授權。請主管輸入 PIN 核准後再試一次。", "此折扣需要主管授权。请主管输入 PIN 核准后再试一次。"}},
        {"invalid_line", RefusalVoice::exchange,
         {"A product in this exchange is no longer for sale, or these items changed on another device. Remove it, or close this and open it again. Nothing was changed.",
          "此交換中的商品已停售，或這些項目已在其他裝置上變更。請移除它，或關閉後重新開啟。未做任何變更。",
          "此交换中的商品已停售，或这些项目已在其他设备上变更。请移除它，或关闭后重新打开。未做任何变更。"}},
        {"not_onboarded", RefusalVoice::egift,
         {"This card isn't in this store's records, and e-gifts can't be checked right now. Check the internet connection and try again.",
          "本機沒有這張卡，目前無法查詢電子禮品卡。請檢查網路後再試。", "本机没有这张卡，目前无法查询电子礼品卡。请检查网络后再试。"}},
        {"not_onboarded", RefusalVoice::billDeposit,
         {"This store isn't connected to online booking yet.", "此店家尚未連接線上預約。", "此店家尚未连接线上预约。"}},
        {"egift_invalid_state", RefusalVoice::egiftRelease,
         {"This e-gift payment was already used for the bill, so it can't be released.", "這筆電子禮品卡扣款已用於結帳，無法釋放。",
          "这笔电子礼品卡扣款已用于结账，无法释放。"}},
        {"egift_invalid_state", RefusalVoice::checkout,
         {"This e-gift payment can no longer be used for this bill. Reopen Checkout and try again.",
          "此電子禮品卡付款已無法用於此帳單，請重新開啟結帳再試。", "此电子礼品卡付款已无法用于此账单，请重新打开结账再试。"}},
        {"package_used", RefusalVoice::certificateSale,
         {"This ticket can't be voided because at least one Gift Certificate on it has already been redeemed.",
          "此單至少有一張服務券已被核銷，無法作廢", "此单至少有一张服务券已被核销，无法作废"}},
        {"package_used", RefusalVoice::cardHoldPackage,
         {"A package sold on this ticket has already been used, so the sale can't be voided. Nothing was refunded.",
          "這張單賣出的套卡已有使用紀錄，無法作廢這筆銷售。沒有退款。", "这张单卖出的套卡已有使用记录，无法作废这笔销售。没有退款。"}},
        // A package sale's card reversal takes the certificate sale's words where it has none of its own.
        {"package_void_late", RefusalVoice::cardHoldPackage,
         {"This ticket sold a package in an earlier shift, so it can't be voided, only refunded. Nothing was refunded.",
          "此單的套卡是在先前的班次賣出，無法作廢，只能退款。沒有退款。", "此单的套卡是在先前的班次卖出，无法作废，只能退款。没有退款。"}},
        {"package_wrong_customer", RefusalVoice::partyTicket,
         {"That package card belongs to a different customer. Split this guest off the ticket to use their own package.",
          "該套餐卡屬於其他顧客。請先將此客人拆成獨立帳單，再使用其本人的套餐。",
          "该套餐卡属于其他顾客。请先将此客人拆成独立账单，再使用其本人的套餐。"}},
    };
    for (const auto& c : cases) {
        // The code alone would not tell the failing row, since several rows share one; the voice
        // is added as its enum number.
        SCOPED_TRACE(std::string(c.code) + " in voice " + std::to_string(int(c.voice)));
        expectWords(refusalWords(AppLanguage::English, c.code, c.voice),
                    refusalWords(AppLanguage::TraditionalChinese, c.code, c.voice),
                    refusalWords(AppLanguage::SimplifiedChinese, c.code, c.voice), c.words);
    }
    // An unknown code gives no words rather than a general sentence, which leaves the fallback to
    // the caller. The empty code counts as unknown too.
    for (const char* unknown : {"", "no_such_code", "wrong_state"})
        EXPECT_FALSE(refusalWords(AppLanguage::English, unknown)) << unknown;
}

TEST_F(RefusalWordsText, StaffReadACataloguedRefusalInTheirLanguageWhereTheScreenNamesNone) {
    struct Case {
        int status;
        const char* code;
        Words words;
    };
    // A known code decides the text. Without a code the status does: 403 reads as a missing
    // permission and 401 as an ended sign-in. A 409 with an unknown code ends at the general
    // refusal by the main device.
    const Case cases[] = {
        {409, "ticket_closed", {"Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"}},
        {400, "name_required", {"Enter a name.", "請輸入名稱。", "请输入名称。"}},
        {403, "owner_required", {"Only the store owner can do this.", "只有店主可以執行此操作。", "只有店主可以执行此操作。"}},
        {403, "", {"You don't have permission to do this. Ask a manager.", "您沒有執行此操作的權限，請洽詢經理。", "您没有执行此操作的权限，请询问经理。"}},
        {401, "", {"Your sign-in has ended. Sign in again and retry.", "登入已失效，請重新登入後再試一次。", "登录已失效，请重新登录后再试一次。"}},
        {409, "no_such_code", {"The main device refused this request.", "主機拒絕了這項要求。", "主机拒绝了这项要求。"}},
        // The primary's store could not take the write: its words, not those of a fault on the primary.
        {507, "storage_full",
         {"The main device's disk is full, so nothing was saved. Free up space on it, then try again.",
          "主機的磁碟已滿，所以沒有儲存任何內容。請先釋出主機的磁碟空間，再試一次。",
          "主机的磁盘已满，所以没有保存任何内容。请先释放主机的磁盘空间，再试一次。"}},
        {503, "storage_unavailable",
         {"The main device can't write to its data right now, so nothing was saved. Check its disk and data folder, then try again.",
          "主機目前無法寫入資料，所以沒有儲存任何內容。請檢查主機的磁碟與資料夾，再試一次。",
          "主机目前无法写入数据，所以没有保存任何内容。请检查主机的磁盘与数据文件夹，再试一次。"}},
    };
    // The order must match the parameters of expectWords, because the loop index also picks the
    // slot in read.
    const AppLanguage languages[] = {AppLanguage::English, AppLanguage::TraditionalChinese, AppLanguage::SimplifiedChinese};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.code);
        std::optional<QString> read[3];
        for (int i = 0; i < 3; ++i) {
            // errorTextForStaff takes no language, so the active one has to be set before each
            // reading.
            setActiveLanguage(languages[i]);
            read[i] = errorTextForStaff(refusal(c.status, c.code));
        }
        expectWords(read[0], read[1], read[2], c.words);
    }
    // A screen's own words still come first.
    setActiveLanguage(AppLanguage::English);
    // The screen names words for one code and returns nothing for others. Its sentence must win
    // although the catalogue also knows ticket_closed, as the first row of the table shows.
    const RefusalTexts mine = [](const std::string& code) -> std::optional<QString> {
        return code == "ticket_closed" ? std::optional(QStringLiteral("Closed here")) : std::nullopt;
    };
    EXPECT_EQ(errorTextForStaff(refusal(409, "ticket_closed"), mine), QStringLiteral("Closed here"));
}
