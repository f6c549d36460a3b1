/*
 * Turns online deposit items into the texts and amounts that staff read, in three languages
 * through tr3. Each function works from its arguments alone and keeps no state, so they can be
 * called in any order. Codes are matched exactly against fixed lists, with a general text for
 * those not listed. Where a figure or detail can't be known, the functions returning an optional
 * give none instead of a guess, so callers must handle that case.
 */
#include "features/card_transactions/presentation/online_deposit_labels.h"

#include "core/utils/contact_normalize.h"
#include "core/utils/english_date_format.h"
#include "core/utils/money_format.h"
#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::card_transactions {

// Cents become a decimal amount only for display; 4550 is formatted from 45.5.
QString onlineDepositMoney(std::int64_t cents) { return utils::formatMoney(double(cents) / 100.0); }

// Falls from the most specific fact to the least: the name, then a booking without a name, then a
// voided hold that never became a booking. A voided deposit with a pending refund skips the
// "nothing was charged" text, because that claim could be untrue for it.
QString onlineDepositCustomerLabel(const OnlineDepositItem& d) {
    if (d.customerName)
        return *d.customerName;
    if (d.bookingId)
        return tr3("Online booking (details unavailable)", "線上預約（無詳細資料）", "线上预约（无详细资料）");
    if (d.status == QLatin1String("voided") && !d.isPendingRefund())
        return tr3("Online booking not completed — the card hold was released, nothing was charged",
                   "線上預約未完成：卡片預留已解除，沒有扣款", "线上预约未完成：卡片预留已解除，没有扣款");
    return tr3("(no matching booking)", "（找不到對應預約）", "（找不到对应预约）");
}

// Joins whichever parts exist: "visa" with "4242" gives "Visa ••4242", one part alone is returned
// without a space, and neither gives an empty string.
QString onlineDepositCardLabel(const OnlineDepositItem& d) {
    QString brand = d.cardBrand.value_or(QString());
    // Only an all-lowercase brand is capitalised, so a name with its own capitals keeps them. The
    // empty test also guards the access to the first character.
    if (!brand.isEmpty() && brand == brand.toLower())
        brand[0] = brand[0].toUpper();
    const QString digits = d.cardLast4 && !d.cardLast4->isEmpty() ? QStringLiteral("••") + *d.cardLast4 : QString();
    if (brand.isEmpty())
        return digits;
    if (digits.isEmpty())
        return brand;
    return brand + QLatin1Char(' ') + digits;
}

QString onlineDepositReleaseReason(const QString& code) {
    struct Reason {
        const char* code;
        const char* en;
        const char* hant;
        const char* hans;
    };
    static const Reason reasons[] = {
        {"booking_expired", "Booking expired", "預約已逾期", "预约已逾期"},
        {"booking_declined", "Booking declined by the store", "店家拒絕預約", "店家拒绝预约"},
        {"customer_cancelled", "Cancelled by the customer", "顧客取消", "顾客取消"},
        {"store_cancelled", "Cancelled by the store", "店家取消", "店家取消"},
        {"no_show", "No-show", "未到店", "未到店"},
        {"booking_failed", "Booking could not be created", "預約建立失敗", "预约创建失败"},
        {"amount_mismatch", "Amount or currency did not match", "金額或幣別不一致", "金额或币种不一致"},
        {"reschedule_failed", "Reschedule failed — booking not moved", "改期失敗，預約未移動", "改期失败，预约未移动"},
        {"reschedule_declined", "Reschedule declined — original time kept", "店家拒絕改期，保留原時段",
         "店家拒绝改期，保留原时段"},
        {"reschedule_expired", "Reschedule expired — original time kept", "改期已逾期，保留原時段", "改期已逾期，保留原时段"},
        {"reschedule_reverted", "Customer went back to the original time", "顧客改回原時段", "顾客改回原时段"},
    };
    for (const Reason& r : reasons) {
        if (code == QLatin1String(r.code))
            return tr3(r.en, r.hant, r.hans);
    }
    // A code that isn't in the table still gets a true but general text, so a new reason doesn't
    // leave the row blank.
    return tr3("Authorization released", "授權已解除", "授权已解除");
}

// A status added elsewhere needs a row in this table; until then staff see the text for an unknown
// state.
QString onlineDepositStatusExplanation(const QString& status) {
    struct Explanation {
        const char* status;
        const char* en;
        const char* hant;
        const char* hans;
    };
    static const Explanation texts[] = {
        {"held", "The amount is held on the card. Nothing has been charged yet.", "金額已在卡上預留，尚未扣款。",
         "金额已在卡上预留，尚未扣款。"},
        {"captured", "The deposit was charged to the customer's card.", "定金已從客人的卡扣款。", "定金已从客人的卡扣款。"},
        {"capture_failed", "Charging the card failed. Nothing was taken.", "扣款失敗，客人沒有被扣款。",
         "扣款失败，客人没有被扣款。"},
        {"voided", "The hold was released. Nothing was charged.", "預留已解除，客人沒有被扣款。", "预留已解除，客人没有被扣款。"},
        {"decision_pending", "The booking expired after the deposit was charged. Decide how much to refund.",
         "預約已過期，但定金在過期後才扣款完成，請決定退多少。", "预约已过期，但定金在过期后才扣款完成，请决定退多少。"},
        {"refunding", "A refund was sent and is on its way to the customer's card.", "退款已送出，正在退回客人的卡。",
         "退款已送出，正在退回客人的卡。"},
        {"refund_failed", "The refund did not go through. Try it again.", "退款沒有成功，請重試。", "退款没有成功，请重试。"},
        {"refunded", "The deposit was refunded to the customer's card.", "定金已退回客人的卡。", "定金已退回客人的卡。"},
        {"retained", "The store kept this deposit. You can still refund it.", "店家已保留這筆定金，仍可退款。",
         "店家已保留这笔定金，仍可退款。"},
        {"credited", "The store kept this deposit and used it as a credit toward the visit. Nothing is left to refund.",
         "店家已將這筆定金折抵消費，沒有可退款的餘額。", "店家已将这笔定金折抵消费，没有可退款的余额。"},
        {"refunded_externally", "The refund was paid back on the card terminal. Nothing more to do.",
         "這筆退款已在刷卡機上退回客人的卡，無需再處理。", "这笔退款已在刷卡机上退回客人的卡，无需再处理。"},
    };
    for (const Explanation& e : texts) {
        if (status == QLatin1String(e.status))
            return tr3(e.en, e.hant, e.hans);
    }
    return tr3("This deposit is in a state this app doesn't know yet.", "這筆定金的狀態此版本尚無法辨識。",
               "这笔定金的状态此版本尚无法识别。");
}

// Only a number that normalises to ten digits is reformatted. Anything else, such as a longer
// international number, is shown exactly as it was received.
QString onlineDepositPhone(const QString& raw) {
    const std::optional<QString> digits = utils::normalizePhone(raw);
    if (digits && digits->size() == 10)
        return utils::formatPhone(*digits);
    return raw;
}

// One line without a price makes the whole total unknown, since a partial sum would look like the
// full price: 2500 and 3000 give 5500, but 2500 and an unpriced line give none. An empty list
// totals 0.
std::optional<std::int64_t> onlineDepositLinesTotal(const std::vector<OnlineDepositLine>& lines) {
    std::int64_t total = 0;
    for (const auto& line : lines) {
        if (!line.priceCents)
            return std::nullopt;
        total += *line.priceCents;
    }
    return total;
}

// Groups the service lines by guest, in rising guest index. Lines for guests 1, 0, 1 become guest
// 0 with the second line and guest 1 with the first and third. None is returned for a booking not
// marked as a group or one without lines.
std::optional<std::vector<std::pair<std::int64_t, std::vector<OnlineDepositLine>>>>
onlineDepositGuestLines(const OnlineDepositItem& d) {
    if (d.isGroup != true || d.serviceLines.empty())
        return std::nullopt;
    // Works on a copy, so the sort and the moves below leave the item untouched.
    std::vector<OnlineDepositLine> lines = d.serviceLines;
    // The sort must be stable to keep each guest's services in their original order, and it must
    // come first: the loop compares only with the last group, so unsorted lines would give one
    // guest several groups.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const OnlineDepositLine& a, const OnlineDepositLine& b) { return a.guestIndex < b.guestIndex; });
    std::vector<std::pair<std::int64_t, std::vector<OnlineDepositLine>>> guests;
    for (auto& line : lines) {
        if (guests.empty() || guests.back().first != line.guestIndex)
            guests.emplace_back(line.guestIndex, std::vector<OnlineDepositLine>{});
        guests.back().second.push_back(std::move(line));
    }
    return guests;
}

// A group without a guest count gets none, as there is no number to show.
std::optional<QString> onlineDepositBookingType(const OnlineDepositItem& d) {
    if (d.isGroup == true && d.guestCount) {
        const QString n = QString::number(*d.guestCount);
        if (*d.guestCount == 1)
            return tr3("Group booking · 1 guest", "團體預約 · 1 位客人", "团体预约 · 1 位客人");
        return tr3(QStringLiteral("Group booking · ") + n + QStringLiteral(" guests"),
                   QStringLiteral("團體預約 · ") + n + QStringLiteral(" 位客人"),
                   QStringLiteral("团体预约 · ") + n + QStringLiteral(" 位客人"));
    }
    if (d.isGroup == false)
        return tr3("Single booking", "單人預約", "单人预约");
    return std::nullopt;
}

std::optional<QString> onlineDepositBookingTime(const OnlineDepositItem& d) {
    if (!d.scheduledAt)
        return std::nullopt;
    const QDateTime start = d.scheduledAt->toLocalTime();
    // An end that is missing, or not later than the start, is ignored and only the start is shown.
    // The comparison is between moments in time, so it needs no conversion to local time first.
    if (d.scheduledEndAt && *d.scheduledEndAt > *d.scheduledAt)
        return utils::formatEnglishRange(start, d.scheduledEndAt->toLocalTime());
    return utils::formatEnglishDateTime(start);
}

QString onlineDepositServiceCount(std::size_t count) {
    const QString n = QString::number(qulonglong(count));
    if (count == 1)
        return tr3("1 service", "1 項服務", "1 项服务");
    return tr3(n + QStringLiteral(" services"), n + QStringLiteral(" 項服務"), n + QStringLiteral(" 项服务"));
}

// True when a refund handled outside the cloud also has a cloud refund sent or completed, so the
// money may have gone back twice. The refunded_externally status doesn't count, as it names no
// cloud refund.
bool onlineDepositHandledThenCloudRefunded(const OnlineDepositItem& d) {
    return d.handledExternally && (d.status == QLatin1String("refunding") || d.status == QLatin1String("refunded"));
}

// A recorded captured amount always wins. Without one, 0 is returned only for the two statuses in
// which no charge went through; for others the amount is unknown, which is not the same as 0.
std::optional<std::int64_t> onlineDepositChargedCents(const OnlineDepositItem& d) {
    if (d.capturedAmountCents)
        return d.capturedAmountCents;
    // This must stay ahead of the status test: a voided deposit with a pending refund would
    // otherwise be reported as 0 charged.
    if (d.isPendingRefund())
        return std::nullopt;
    if (d.status == QLatin1String("voided") || d.status == QLatin1String("capture_failed"))
        return 0;
    return std::nullopt;
}

// An amount counts only once the refund is sent or done. With 2000 cents recorded, refunding gives
// 2000 but refund_failed gives none, so a failed attempt isn't shown as money returned.
std::optional<std::int64_t> onlineDepositRowRefundedCents(const OnlineDepositItem& d) {
    if (!d.refundCents || *d.refundCents <= 0)
        return std::nullopt;
    if (d.status == QLatin1String("refunding") || d.status == QLatin1String("refunded") ||
        d.status == QLatin1String("refunded_externally"))
        return d.refundCents;
    return std::nullopt;
}

} // namespace glimmerpad::card_transactions
