/*
 * Turns a ticket's sold lines into the maps a panel shows, one function per kind of line. Each
 * section function loops over its lines, builds a row of ready texts and flags, and wraps the rows
 * through section(). The smaller functions word single parts of a row: money, package kind, the
 * people on a certificate and its status chip. Nothing is stored between calls, and texts are
 * worded in the language active at the call, so a language change needs the sections built again.
 */
#include "features/ticket/presentation/ticket_line_sections.h"

#include "core/models/ticket_queries.h"
#include "core/utils/app_language.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

namespace {

// Ids go out as qlonglong, so the QVariant has one known type whatever integer type models::Id is.
QVariant id(models::Id value) {
    return QVariant::fromValue<qlonglong>(value);
}

QString soldBy(const QString& seller) {
    return tr3("Sold by ", "銷售：", "销售：") + seller;
}

// A missing text and one of blanks both come out empty, so callers need a single isEmpty() test.
QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

// The count goes into the title and is also given as a number: "Products" with 3 becomes "PRODUCTS
// (3)". Upper-casing leaves the Chinese titles as they are.
QVariantMap section(const QString& title, qsizetype count, QVariantList rows) {
    return {{"title", title.toUpper() + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')')},
            {"count", count},
            {"rows", rows}};
}

} // namespace

QString shortMoneyText(Money amount) {
    const std::int64_t cents = amount.cents();
    // The sign is taken off first so that division and remainder work on a positive number. -4550
    // cents gives 45 and 50, shown as "-$45.50"; 4505 cents gives "$45.05", as the remainder is
    // padded to two digits; 4500 cents gives "$45".
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    QString text = (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(magnitude / 100);
    if (magnitude % 100 != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return text;
}

QString packageRowSubtitle(const QString& noSellerText, const std::optional<QString>& sellerText, const QString& kindText) {
    QStringList parts;
    if (!kindText.isEmpty())
        parts << kindText;
    // Only a missing seller falls back to noSellerText. A seller text that is present but empty is
    // dropped, leaving the kind alone.
    const QString seller = sellerText.value_or(noSellerText);
    if (!seller.isEmpty())
        parts << seller;
    return parts.join(QStringLiteral(" · "));
}

// The tests run in order: a value card is named by its value even if it also has sessions, and a
// count is read only for what is neither a value card nor a period pass. Without a face value the
// price paid stands in; with no session count the text is empty and packageRowSubtitle drops it.
QString packageKindText(const models::TicketPackageDto& line) {
    if (line.isValueCard())
        return tr3("Stored value ", "儲值 ", "储值 ") + shortMoneyText(line.faceValue.value_or(line.price));
    if (line.isPeriodPass())
        return tr3("Period pass", "期限卡", "期限卡");
    if (!line.totalSessions)
        return {};
    const auto n = *line.totalSessions;
    // Only English needs a singular: 1 gives "1 session", 10 gives "10 sessions", and both Chinese
    // forms use the same "10 次".
    if (activeLanguage() != AppLanguage::English)
        return QString::number(n) + QStringLiteral(" 次");
    return n == 1 ? QStringLiteral("1 session") : QString::number(n) + QStringLiteral(" sessions");
}

QStringList voucherLineDetailTexts(const std::optional<QString>& presenter, const std::optional<QString>& recipientName,
                                   const std::optional<QString>& recipientPhone, const std::optional<QString>& sellerName) {
    QStringList out;
    const QString seller = trimmed(sellerName);
    const QString giver = trimmed(presenter);
    const QString recipient = trimmed(recipientName);
    const QString phone = trimmed(recipientPhone);
    if (!seller.isEmpty())
        out << soldBy(seller);
    if (!giver.isEmpty())
        out << tr3("Presented by ", "送禮人：", "送礼人：") + giver;
    // Name and phone share one recipient text. With only a phone the text still appears, holding
    // the formatted number alone.
    QStringList parts;
    if (!recipient.isEmpty())
        parts << recipient;
    if (!phone.isEmpty())
        parts << utils::formatPhone(phone);
    if (!parts.isEmpty())
        out << tr3("Recipient: ", "收禮人：", "收礼人：") + parts.join(QStringLiteral(" · "));
    return out;
}

namespace {

// Text and fill of a chip's tone, light then dark; the dark fill is the text at 16 % opacity.
QVariantMap toned(const QString& text, const char* tone) {
    struct Palette {
        const char *text, *fill, *darkText, *darkFill;
    };
    // The tone is compared by content, and whatever is neither green nor red gets the amber
    // colours. The dark fills use Qt's alpha-first notation: hex 29 is 41, and 41 of 255 is about
    // 16 %.
    const Palette p = qstrcmp(tone, "green") == 0 ? Palette{"#2F7A57", "#E4F4EA", "#6BAF7A", "#296BAF7A"}
                      : qstrcmp(tone, "red") == 0 ? Palette{"#C2413A", "#FBE8E6", "#BF6B6B", "#29BF6B6B"}
                                                  : Palette{"#9D5C0F", "#FAEEDF", "#D4854A", "#29D4854A"};
    return {{"text", text}, {"tone", QString::fromLatin1(tone)},
            {"textColor", QString::fromLatin1(p.text)}, {"fillColor", QString::fromLatin1(p.fill)},
            {"textColorDark", QString::fromLatin1(p.darkText)}, {"fillColorDark", QString::fromLatin1(p.darkFill)}};
}

} // namespace

// refunded matters only for a void certificate, where it changes the word and not the tone. A
// status not listed here is shown untranslated in amber, so a new one stays visible until it gets
// its own case.
QVariantMap voucherStatusChip(const QString& status, bool refunded) {
    if (status == QLatin1String("unused"))
        return toned(tr3("Unused", "未使用", "未使用"), "amber");
    if (status == QLatin1String("redeemed"))
        return toned(tr3("Redeemed", "已核銷", "已核销"), "green");
    if (status == QLatin1String("void"))
        return toned(refunded ? tr3("Refunded", "已退款", "已退款") : tr3("Void", "已作廢", "已作废"), "red");
    return toned(status, "amber");
}

QVariantMap productSection(const models::TicketWithDetails& ticket, bool editable) {
    QVariantList rows;
    for (const auto& p : ticket.activeProducts()) {
        QString seller;
        // A closed ticket's product without a seller shows nothing; an open one invites staff to
        // assign somebody.
        if (p.sellerName)
            seller = soldBy(*p.sellerName);
        else if (editable)
            seller = tr3("Assign staff", "指派員工", "指派员工");
        // The price is that of the whole line, while unitCents stays per piece: 3 pieces at $12.50
        // show "$37.50" with unitCents 1250 and quantity 3.
        rows << QVariantMap{{"id", id(p.id)},
                            {"name", p.quantity >= 2 ? p.name + QStringLiteral(" ×") + QString::number(p.quantity) : p.name},
                            {"seller", seller},
                            {"sellerId", p.sellerStaffId ? id(*p.sellerStaffId) : QVariant()},
                            {"price", shortMoneyText(p.price.times(p.quantity))},
                            {"unitCents", QVariant::fromValue<qlonglong>(p.price.cents())},
                            {"quantity", QVariant::fromValue<qlonglong>(p.quantity)},
                            {"editable", editable},
                            {"sellerEditable", editable},
                            {"priceEditable", editable}};
    }
    // Read before the call because the order in which arguments are evaluated isn't fixed: rows
    // could already be moved from when its size is taken.
    const auto count = rows.size();
    return section(tr3("Products", "產品", "产品"), count, std::move(rows));
}

QVariantMap giftCardSection(const models::TicketWithDetails& ticket, bool editable) {
    QVariantList rows;
    for (const auto& g : ticket.giftCards) {
        QStringList lines{utils::maskGiftCardCode(g.code, QStringLiteral("•"))};
        // The price column shows the amount without the bonus. A $100.00 card with a $20.00 bonus
        // has the price $100.00 and a card value of $120.00 in its details.
        if (g.promoBonus.cents() > 0) {
            lines << tr3("Promo Bonus +", "促銷贈送 +", "促销赠送 +") + utils::formatCents(g.promoBonus.cents());
            lines << tr3("Card value ", "卡面金額 ", "卡面金额 ") + utils::formatCents((g.amount + g.promoBonus).cents());
        }
        rows << QVariantMap{{"id", id(g.id)},
                            {"name", g.type == QLatin1String("topup") ? tr3("Gift Card Top-up", "禮品卡儲值", "礼品卡储值")
                                                                      : tr3("Gift Card Purchase", "購買禮品卡", "购买礼品卡")},
                            {"details", lines},
                            {"price", utils::formatCents(g.amount.cents())},
                            {"editable", editable}};
    }
    return section(tr3("Gift Card", "禮品卡", "礼品卡"), ticket.giftCards.size(), std::move(rows));
}

QVariantMap packageSection(const models::TicketWithDetails& ticket, bool editable) {
    QVariantList rows;
    for (const auto& group : models::groupSoldPackages(ticket.packages)) {
        const auto& first = group.front();
        Money sum;
        for (const auto& line : group)
            sum = sum + line.price;
        // Stays empty when there is no name, so that packageRowSubtitle puts in its text for an
        // unrecorded seller.
        const std::optional<QString> seller = first.sellerName ? std::optional<QString>(soldBy(*first.sellerName)) : std::nullopt;
        // Name, seller and kind come from the group's first line, but the id is that of its last,
        // so an action on the row reaches one line and not the whole group.
        rows << QVariantMap{
            {"id", id(group.back().id)},
            {"name", group.size() >= 2 ? first.name + QStringLiteral(" ×") + QString::number(group.size()) : first.name},
            {"details", QStringList{packageRowSubtitle(tr3("No seller recorded", "未記錄銷售員", "未记录销售员"), seller,
                                                       packageKindText(first))}},
            {"price", shortMoneyText(sum)},
            {"editable", editable}};
    }
    // Counts the packages sold, not the rows: a group of 3 and a group of 1 make two rows under a
    // count of 4.
    return section(tr3("Packages", "套餐", "套餐"), ticket.packages.size(), std::move(rows));
}

QVariantMap voucherSection(const models::TicketWithDetails& ticket, bool editable) {
    QVariantList rows;
    for (const auto& v : ticket.vouchers) {
        QVariantMap row{{"id", id(v.id)},
                        {"key", QStringLiteral("ticketVoucherRow-") + v.code},
                        {"name", v.name + QStringLiteral(" #") + v.code},
                        {"details", voucherLineDetailTexts(v.presentedBy, v.recipientName, v.recipientPhone, v.sellerName)},
                        {"price", shortMoneyText(v.price)},
                        {"editable", editable}};
        // Without a status the row has no chip key at all, so a reader must allow for its absence.
        if (v.status)
            row.insert(QStringLiteral("chip"), voucherStatusChip(*v.status, v.refunded));
        rows << row;
    }
    return section(tr3("Gift Certificates", "服務券", "服务券"), ticket.vouchers.size(), std::move(rows));
}

} // namespace glimmerpad::ticket
