/*
 * Turns a bell notice into what the device displays: a title and body in the chosen language, and
 * the place a tap leads to. Titles come from a table keyed by notice type, and e-gift bodies from
 * a second table keyed by the exact stored text. Unbooked-charge bodies are parsed and written
 * anew, while other bodies only have the guest name and guest count swapped. Text that no rule
 * recognises comes back as stored, so a notice of an unknown type still shows its own words.
 * Nothing here depends on an earlier call.
 */
#include "features/notifications/data/notification_texts.h"

#include "core/notifications/egift_attention_texts.h"
#include "core/notifications/notification_text.h"

#include <QRegularExpression>

#include <array>

namespace glimmerpad::notifications {

namespace {

// The texts are UTF-8 literals that pick decodes. `type` is compared as Latin-1 in
// notificationTitle, so it has to stay plain ASCII to match.
struct TitleRow {
    const char* type;
    const char* en;
    const char* hant;
    const char* hans;
};

// booking_request and booking_confirmed are decided apart.
const std::array<TitleRow, 14> kTitles{{
    {"customer_reschedule_request", "Customer asked for a new time", "顧客要求改時間", "顾客要求改时间"},
    {"booking_cancelled", "Online booking cancelled", "線上預約已取消", "线上预约已取消"},
    {"merchant_appointment_created", "Appointment created from the merchant portal", "商家後台建立了預約",
     "商家后台创建了预约"},
    {"merchant_appointment_edited", "Appointment changed from the merchant portal", "商家後台修改了預約",
     "商家后台修改了预约"},
    {"customer_appointment_cancelled", "Customer cancelled an appointment", "顧客取消了預約", "顾客取消了预约"},
    {"customer_appointment_rescheduled", "Customer rescheduled an appointment", "顧客更改了預約時間",
     "顾客更改了预约时间"},
    {"booking_reschedule_declined", "Online reschedule request declined automatically (conflict)",
     "線上改期請求已自動拒絕（時間衝突）", "线上改期请求已自动拒绝（时间冲突）"},
    {"booking_restore_failed", "Could not restore the original appointment; contact the customer",
     "無法恢復原來的預約，請聯絡顧客", "无法恢复原来的预约，请联系顾客"},
    {"booking_reschedule_cloud_declined",
     "The cloud declined the whole booking; contact the customer or cancel the appointment",
     "雲端拒絕了整筆預約，請聯絡顧客或取消預約", "云端拒绝了整笔预约，请联系顾客或取消预约"},
    {"booking_reschedule_expired_after_accept",
     "The customer was told the new time could not be confirmed; contact the customer",
     "已通知顧客新時間無法確認，請聯絡顧客", "已通知顾客新时间无法确认，请联系顾客"},
    {"booking_reschedule_restored_after_accept",
     "The cloud restored the customer's booking to the original time; contact the customer",
     "雲端已將顧客的預約恢復為原來的時間，請聯絡顧客", "云端已将顾客的预约恢复为原来的时间，请联系顾客"},
    {"egift_attention", "E-Gift needs attention", "電子禮品卡需要處理", "电子礼品卡需要处理"},
    {"unbooked_card_charge", "Card charged, not booked", "刷卡成功但沒入帳", "刷卡成功但没入账"},
    {"booking_request", "New online booking request", "新的線上預約請求", "新的线上预约请求"},
}};

// The key is the whole stored body, not a code. If the wording of one of the kEgift constants
// changes, notices already saved with the old wording no longer match and are shown as stored.
struct EgiftRow {
    const char* stored;
    const char* en;
    const char* hant;
    const char* hans;
};

// The size is written by hand, here and in kTitles. A row beyond it does not compile, and a size
// larger than the rows leaves spare rows of null pointers, so change both together.
const std::array<EgiftRow, 9> kEgiftTexts{{
    {kEgiftRestoredPaymentOpen, "A restored E-Gift payment is still open. Finish the checkout or release it.",
     "一筆恢復的電子禮品卡付款仍未完成。請完成結帳或將它釋放。", "一笔恢复的电子礼品卡付款仍未完成。请完成结账或将它释放。"},
    {kEgiftPaymentHeldCardUnclear,
     "An E-Gift payment is on hold while the card payment is unclear. Finish the checkout or release it.",
     "刷卡付款狀態不明，電子禮品卡付款已暫留。請完成結帳或將它釋放。",
     "刷卡付款状态不明，电子礼品卡付款已暂留。请完成结账或将它释放。"},
    {kEgiftRequestUnanswered, "An E-Gift request has had no answer for 24 hours. It keeps retrying.",
     "一筆電子禮品卡請求已 24 小時沒有回應，系統會繼續重試。", "一笔电子礼品卡请求已 24 小时没有回应，系统会继续重试。"},
    {kEgiftPaymentUnconfirmable,
     "An E-Gift payment cannot be confirmed from this device. Check the card with the cloud.",
     "這部裝置無法確認一筆電子禮品卡付款。請向雲端查核這張卡。", "这台设备无法确认一笔电子礼品卡付款。请向云端核查这张卡。"},
    {kEgiftReturnFailed, "An E-Gift return failed. Pay it back in cash from the ticket.",
     "電子禮品卡退回失敗。請從帳單以現金退還。", "电子礼品卡退回失败。请从账单以现金退还。"},
    {kEgiftCardLinkedPayCash,
     "An E-Gift card was linked to a customer account, so the money can't go back on it. Pay it back in cash from the "
     "ticket.",
     "電子禮品卡已綁定顧客帳戶，款項無法退回卡上。請從帳單以現金退還。",
     "电子礼品卡已绑定顾客账户，款项无法退回卡上。请从账单以现金退还。"},
    {kEgiftPaymentLinkedAskCloud,
     "An E-Gift payment can't be confirmed: the card was linked to a customer account. Ask the cloud team what was "
     "taken.",
     "無法確認電子禮品卡付款：這張卡已綁定顧客帳戶。請向雲端團隊查詢扣了多少。",
     "无法确认电子礼品卡付款：这张卡已绑定顾客账户。请向云端团队查询扣了多少。"},
    {kEgiftReturnLinkedAskCloud,
     "An E-Gift card was linked to a customer account. Ask the cloud team whether the return already went through. "
     "Don't pay cash.",
     "電子禮品卡已綁定顧客帳戶。請向雲端團隊確認退回是否已完成。不要付現金。",
     "电子礼品卡已绑定顾客账户。请向云端团队确认退回是否已完成。不要付现金。"},
    {kEgiftCloudConflict,
     "The cloud refused an E-Gift request as a conflict with an earlier one that may have gone through. Don't pay "
     "cash; ask the cloud team.",
     "雲端以與先前請求衝突為由拒絕了電子禮品卡請求，先前的請求可能已完成。不要付現金，請詢問雲端團隊。",
     "云端以与先前请求冲突为由拒绝了电子礼品卡请求，先前的请求可能已完成。不要付现金，请询问云端团队。"},
}};

// Bridges the char tables to tr3, which takes QStrings. The three texts are decoded on each call,
// although one of them is shown.
QString pick(AppLanguage language, const char* en, const char* hant, const char* hans) {
    return tr3(language, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

// Maps the kind word read from a stored charge body to its label. An unrecognised kind does not
// fail: it takes the last line and reads as a sale.
QString kindLabel(const std::string& kindWire, AppLanguage language) {
    if (kindWire == "tip_adjust")
        return pick(language, "Adjust Tip", "調整小費", "调整小费");
    if (kindWire == "void")
        return pick(language, "VOID", "取消", "取消");
    if (kindWire == "refund")
        return pick(language, "REFUND", "退款", "退款");
    return pick(language, "SALE", "銷售", "销售");
}

// Unlike kindLabel this has no default. An unknown state gives nullopt, and the caller then shows
// the stored body whole instead of a sentence with a guessed state in it.
std::optional<QString> stateLabel(const std::string& state, AppLanguage language) {
    if (state == "refunded")
        return pick(language, "refunded on the terminal", "已在刷卡機退款", "已在刷卡机退款");
    if (state == "resolved")
        return pick(language, "resolved", "已處理", "已处理");
    return std::nullopt;
}

// These are the words looked for in stored bodies, not a text to translate. Changing them stops
// notificationBody from recognising the guest name in saved notices.
const QString& onlineGuestWords() {
    static const QString words = QStringLiteral("Online Guest");
    return words;
}

// Types whose tap opens an appointment together with the notice's own type and title.
// booking_confirmed is absent because notificationTarget opens its appointment without them;
// adding it here would have no effect, since that case is tested first.
const std::array<const char*, 10> kAppointmentTypes{
    "booking_cancelled",
    "merchant_appointment_created",
    "merchant_appointment_edited",
    "customer_appointment_cancelled",
    "customer_appointment_rescheduled",
    "booking_reschedule_declined",
    "booking_restore_failed",
    "booking_reschedule_cloud_declined",
    "booking_reschedule_expired_after_accept",
    "booking_reschedule_restored_after_accept",
};

bool isAppointmentType(const QString& type) {
    for (const char* t : kAppointmentTypes)
        if (type == QLatin1String(t))
            return true;
    return false;
}

} // namespace

QString notificationTitle(const NotificationDto& notice, AppLanguage language) {
    // Has to come before the table: kTitles also holds booking_request, and its row would give a
    // reschedule the title of a new booking.
    if (notice.type == u"booking_request" && notice.isReschedule)
        return pick(language, "Online reschedule request", "線上改期請求", "线上改期请求");
    for (const auto& row : kTitles)
        if (notice.type == QLatin1String(row.type))
            return pick(language, row.en, row.hant, row.hans);
    // Reached by booking_confirmed and by types without a row; the stored title is then shown
    // whatever the language.
    return notice.title;
}

// Matches the entire body, so one extra space or character is enough to fall through to the stored
// text.
QString egiftAttentionBody(const QString& body, AppLanguage language) {
    for (const auto& row : kEgiftTexts)
        if (body == QLatin1String(row.stored))
            return pick(language, row.en, row.hant, row.hans);
    return body;
}

// Reads the facts back out of the stored sentence and composes a new one around them. The two
// known forms are tried in turn; a body that fits neither is returned unchanged.
QString unbookedChargeNotificationBody(const QString& body, AppLanguage language) {
    const std::string stored = body.toStdString();
    if (const auto charge = readUnbookedChargeBell(stored)) {
        const QString label = kindLabel(charge->kindWire, language);
        // The amount is optional and is inserted as the text that was read, without reformatting.
        const QString amount = charge->amount ? QString::fromStdString(*charge->amount) : QString();
        // With kind "void" and amount "$12.00" this gives "Card charge (VOID) of $12.00 is not on
        // any bill." and the hint after it. Without an amount the " of " goes too, leaving "Card
        // charge (VOID) is not on any bill."
        if (language == AppLanguage::English)
            return QStringLiteral("Card charge (") + label + QStringLiteral(")") +
                   (charge->amount ? QStringLiteral(" of ") + amount : QString()) +
                   QStringLiteral(" is not on any bill. Review it on the Credit Card screen under Not booked.");
        // The trailing space belongs to the amount, so a missing amount leaves no gap in the
        // Chinese sentence.
        const QString amountPart = charge->amount ? amount + QStringLiteral(" ") : QString();
        // The English slot is empty because English has already returned above.
        return tr3(language, {}, QStringLiteral("刷卡（") + label + QStringLiteral("）") + amountPart +
                                     QStringLiteral("沒有記在任何帳單上。請到「信用卡」畫面的「未入帳」查看。"),
                   QStringLiteral("刷卡（") + label + QStringLiteral("）") + amountPart +
                       QStringLiteral("没有记在任何账单上。请到「信用卡」画面的「未入账」查看。"));
    }
    if (const auto booked = readUnbookedBookedAfterCloseBell(stored)) {
        // The state is settled before anything is composed, so an unknown word leaves the stored
        // notice untouched.
        const auto state = stateLabel(booked->stateWord, language);
        if (!state)
            return body;
        const QString ticket = QString::number(booked->ticketNumber);
        const QString amount = booked->amount ? QString::fromStdString(*booked->amount) : QString();
        if (language == AppLanguage::English)
            return (booked->amount ? QStringLiteral("A card sale of ") + amount : QStringLiteral("A card sale")) +
                   QStringLiteral(" was booked on ticket #") + ticket + QStringLiteral(" after it was marked ") + *state +
                   QStringLiteral(" on the Credit Card screen. Check the terminal: it may have been given back too.");
        const QString amountPart = booked->amount ? amount + QStringLiteral(" ") : QString();
        return tr3(language, {},
                   QStringLiteral("一筆") + amountPart + QStringLiteral("的刷卡在「信用卡」畫面標示為") + *state +
                       QStringLiteral("後，又記到了帳單 #") + ticket + QStringLiteral("。請檢查刷卡機：款項可能也已退回。"),
                   QStringLiteral("一笔") + amountPart + QStringLiteral("的刷卡在「信用卡」画面标示为") + *state +
                       QStringLiteral("后，又记到了账单 #") + ticket + QStringLiteral("。请检查刷卡机：款项可能也已退回。"));
    }
    return body;
}

// E-gift and unbooked-charge notices go to their own functions and skip the guest rules below. The
// remaining types, unknown ones included, go through both rules, and each rule does nothing when
// its pattern is absent.
std::optional<QString> notificationBody(const NotificationDto& notice, AppLanguage language) {
    if (!notice.body)
        return std::nullopt;
    if (notice.type == u"egift_attention")
        return egiftAttentionBody(*notice.body, language);
    if (notice.type == u"unbooked_card_charge")
        return unbookedChargeNotificationBody(*notice.body, language);
    QString shown = *notice.body;
    // Requiring the separator after the words keeps a longer name intact: a body starting "Online
    // Guests Club" equals neither form and is not touched.
    const QString guestPrefix = onlineGuestWords() + QString::fromUtf8(kBellSeparator);
    // Only the leading words are replaced, so the same words later in the body stay.
    if (shown == onlineGuestWords() || shown.startsWith(guestPrefix))
        shown.replace(0, onlineGuestWords().size(), pick(language, "Online Guest", "線上訪客", "线上访客"));
    static const QRegularExpression guests(QString::fromUtf8(kBellGuestsSuffix));
    // Runs after the name is replaced because the offsets must fit the new text. In Traditional
    // Chinese the name shrinks from 12 characters to 4, so offsets taken earlier would be 8 too
    // high.
    const QRegularExpressionMatch match = guests.match(shown);
    if (match.hasMatch()) {
        // Group 1 of the shared pattern has to be the guest count. The separator is put back below
        // because the match, which is replaced whole, is expected to include it.
        const QString count = match.captured(1);
        shown.replace(match.capturedStart(), match.capturedLength(),
                      QString::fromUtf8(kBellSeparator) + count +
                          (language == AppLanguage::English ? QStringLiteral(" guests") : QStringLiteral(" 位客人")));
    }
    return shown;
}

// Chooses the destination from the type and, for several types, from whether a related id is
// present. openNotificationTarget in the view-model carries it out.
NotificationTarget notificationTarget(const NotificationDto& notice) {
    const QString& type = notice.type;
    if (type == u"booking_request")
        return notice.relatedId ? NotificationTarget{NotificationTargetKind::bookingRequestDetail, *notice.relatedId}
                                : NotificationTarget{NotificationTargetKind::bookingRequestsInbox};
    // Goes to the inbox even when the notice has a related id.
    if (type == u"customer_reschedule_request")
        return {NotificationTargetKind::bookingRequestsInbox};
    // A confirmed booking without a related id fails this test and the later ones, and so ends
    // with no target.
    if (type == u"booking_confirmed" && notice.relatedId)
        return {NotificationTargetKind::appointment, *notice.relatedId, false};
    if (isAppointmentType(type) && notice.relatedId)
        return {NotificationTargetKind::appointment, *notice.relatedId, true};
    if (type == u"egift_attention" && notice.relatedId)
        return {NotificationTargetKind::ticket, *notice.relatedId};
    if (type == u"unbooked_card_charge")
        return {NotificationTargetKind::unbookedCardCharges};
    // The default target has kind none, so a tap on such a notice opens nothing.
    return {};
}

} // namespace glimmerpad::notifications
