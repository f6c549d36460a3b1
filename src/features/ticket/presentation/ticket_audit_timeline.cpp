/*
 * Turns audit rows into the text and tone of a timeline. The wording follows the field of the
 * row's diff(), while the tone follows its action, so the two are chosen independently. Refund and
 * exchange amounts come from the row's afterJson and go through amountOf, so a damaged figure
 * shows as zero and the rest of the line is still built.
 */
#include "features/ticket/presentation/ticket_audit_timeline.h"
#include "core/utils/date_time_text.h"

#include "core/models/json_read.h"
#include "core/models/payment_method_label.h"
#include "core/utils/app_language.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

namespace glimmerpad::ticket {

namespace {

const QString separator = QStringLiteral("  ·  ");

QString dollars(Money value) {
    // The sign is dropped before splitting so that the remainder is positive: -1205 cents becomes
    // "$-12.05", and 5 cents becomes "$0.05" through the two-digit padding.
    const std::int64_t cents = value.cents() < 0 ? -value.cents() : value.cents();
    return (value.isNegative() ? QStringLiteral("$-") : QStringLiteral("$")) + QString::number(cents / 100) +
           QStringLiteral(".") + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// An amount of the record read as money is read everywhere: whole cents, halves away from zero; a
// member that is missing or holds no readable figure counts as nothing.
Money amountOf(const models::Json& object, const char* key) {
    try {
        return models::json::optMoney(object, key).value_or(Money());
    } catch (const std::exception&) {
        return Money();
    }
}

// Names the payment methods only when at least two allocations have a positive amount, for example
// 30.00 and 20.00 on two methods. With one or none, the text depends on target alone, and an
// absent target reads as the original method.
QString refundWhere(const models::AuditEntryDto& row, const std::optional<QString>& target) {
    QStringList parts;
    const auto list = row.afterJson.find("allocations");
    if (list != row.afterJson.end() && list->is_array()) {
        for (const auto& a : *list) {
            if (!a.is_object())
                continue;
            const Money amount = amountOf(a, "amount");
            if (!amount.isPositive())
                continue;
            // A missing or non-text method gives an empty name, so the allocation still counts and
            // its amount is still listed.
            const auto method = a.find("method");
            const QString name = method != a.end() && method->is_string()
                                     ? QString::fromStdString(method->get<std::string>())
                                     : QString();
            parts << utils::paymentMethodLabel(activeLanguage(), name) + QStringLiteral(" ") + dollars(amount);
        }
    }
    if (parts.size() >= 2)
        return parts.join(QStringLiteral(", "));
    if (target == QLatin1String("store_credit"))
        return tr3("Store credit", "店內信用", "店内信用");
    return tr3("Original method", "原付款方式", "原付款方式");
}

} // namespace

QString ticketAuditDescriptor(const models::AuditEntryDto& row) {
    const auto change = row.diff();
    const QString& kind = change.field;
    const QString dash = QStringLiteral("—");
    if (kind == QLatin1String("void"))
        return tr3("Voided", "已作廢", "已作废");
    if (kind == QLatin1String("notes"))
        return tr3("Notes edited", "備註已編輯", "备注已编辑");
    if (kind == QLatin1String("staff"))
        return tr3("Staff: ", "員工：", "员工：") + change.before.value_or(dash) + QStringLiteral(" → ") + change.after.value_or(dash);
    if (kind == QLatin1String("customer"))
        return tr3("Customer: ", "客戶：", "客户：") + change.before.value_or(dash) + QStringLiteral(" → ") +
               change.after.value_or(dash);
    // For a refund the diff's before holds the amount as text and its after holds the target, so
    // this is not an old and new value as in the staff and customer lines.
    if (kind == QLatin1String("refund"))
        return tr3("Refund: ", "退款：", "退款：") + QStringLiteral("$") + change.before.value_or(QStringLiteral("0.00")) +
               QStringLiteral(" → ") + refundWhere(row, change.after);
    if (kind == QLatin1String("exchange")) {
        // The net is read from the record, not worked out from the other two. Amounts of 20.00,
        // 15.00 and -5.00 give "returned $20.00, added $15.00 (net $-5.00)".
        const QString returned = dollars(amountOf(row.afterJson, "returnedValue"));
        const QString added = dollars(amountOf(row.afterJson, "addedValue"));
        const QString net = dollars(amountOf(row.afterJson, "netAmount"));
        return tr3(QStringLiteral("Exchange: returned %1, added %2 (net %3)"), QStringLiteral("交換：退回 %1，換入 %2（淨 %3）"),
                   QStringLiteral("交换：退回 %1，换入 %2（净 %3）"))
            .arg(returned, added, net);
    }
    if (kind == QLatin1String("deposit_refund_record_discarded"))
        return tr3("Damaged deposit refund record discarded", "已刪除損壞的定金退款紀錄", "已删除损坏的定金退款记录");
    // A kind without its own wording is shown by its raw field name, so the row does not disappear
    // from the timeline.
    return kind;
}

QString auditActionTone(const QString& action) {
    if (action == QLatin1String("void"))
        return QStringLiteral("error");
    if (action == QLatin1String("refund") || action == QLatin1String("exchange"))
        return QStringLiteral("accent");
    return QStringLiteral("muted");
}

QString auditLineText(const models::AuditEntryDto& row) {
    QStringList parts{ticketAuditDescriptor(row)};
    if (row.actorName && !row.actorName->isEmpty())
        parts << *row.actorName;
    if (row.reason && !row.reason->isEmpty())
        parts << QLatin1Char('"') + *row.reason + QLatin1Char('"');
    // The time is formatted in English whatever language the description uses.
    parts << dateTimeText(row.createdAt, DateTimePattern::MonthDayTime, AppLanguage::English);
    return parts.join(separator);
}

QVariantList auditTimelineRows(const std::vector<models::AuditEntryDto>& rows) {
    QVariantList out;
    for (const auto& r : rows)
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(r.id)}, {"text", auditLineText(r)}, {"tone", auditActionTone(r.action)}};
    return out;
}

} // namespace glimmerpad::ticket
