/*
 * Builds receipt texts for payment methods, gift card return statuses, line owners and
 * redemptions, each as the pair for the receipt language. Payment labels come from one table,
 * which also feeds the set of reserved names. The voucher text is broken into lines by wrapDetail,
 * which measures in print columns, where a wide character counts as two.
 */
#include "core/receipt/receipt_method_labels.h"

#include "core/models/checkout_models.h"

#include <QSet>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace glimmerpad::receipt {

namespace {

struct MethodLabel {
    const char* key;
    const char* english;
    const char* chinese;
};

constexpr std::array<MethodLabel, 8> kMethodLabels{{
    {"cash", "Cash", "現金"},
    {"credit_card", "Card", "信用卡"},
    {"gift_card", "Gift Card", "禮品卡"},
    {"store_credit", "Store Credit", "店內信用"},
    {"package", "Package Credit", "套餐儲值"},
    {"stored_value", "Stored Value", "儲值金額"},
    {"online_deposit", "Online deposit", "線上定金"},
    {"egift_card", "E-Gift", "電子禮品卡"},
}};

constexpr int kDetailColumns = 46;

// Built once, on first use, and kept in lower case, so a name must be lower-cased before the
// lookup. A label added to kMethodLabels becomes reserved as well.
const QSet<QString>& reservedNames() {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const MethodLabel& l : kMethodLabels) {
            set.insert(QString::fromUtf8(l.english).toLower());
            set.insert(QString::fromUtf8(l.chinese).toLower());
        }
        for (const char* extra : {"Credit Card", "Split", "Gift Certificate", "信用卡", "现金", "礼品卡", "店内信用",
                                  "套餐储值", "储值金额", "线上定金", "电子礼品卡", "分期", "服務券", "服务券"})
            set.insert(QString::fromUtf8(extra).toLower());
        return set;
    }();
    return names;
}

int columnsOf(char32_t codePoint) {
    return codePoint > 255 ? 2 : 1;
}

// The code points of a text with the UTF-16 units each takes.
std::vector<std::pair<char32_t, int>> codePoints(const QString& text) {
    std::vector<std::pair<char32_t, int>> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair becomes one entry of two units, so it counts as two columns and
        // wrapDetail can't cut through it; a lone surrogate is an entry of its own.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.emplace_back(QChar::surrogateToUcs4(c, text[i + 1]), 2);
            ++i;
        } else {
            out.emplace_back(c.unicode(), 1);
        }
    }
    return out;
}

} // namespace

TextPair receiptPaymentLabel(const QString& method, ReceiptLanguage language) {
    for (const MethodLabel& l : kMethodLabels) {
        if (method == QLatin1String(l.key))
            return textPair(language, QString::fromUtf8(l.english), QString::fromUtf8(l.chinese));
    }
    // A method outside the table gets the same single text in each language: its custom tender
    // name or, without one, the method string itself.
    return {models::customTenderName(method).value_or(method), std::nullopt};
}

bool isReservedPaymentName(const QString& name) {
    return reservedNames().contains(name.toLower());
}

TextPair receiptEgiftReturnStatusLabel(ReceiptLanguage language, const QString& status) {
    static const std::array<std::array<const char*, 3>, 4> labels{{
        {"pending", "In progress", "處理中"},
        {"succeeded", "Returned to card", "已退回卡片"},
        {"failed", "Failed", "退回失敗"},
        {"resolved", "Paid back in cash", "已改付現金"},
    }};
    for (const auto& l : labels) {
        if (status == QLatin1String(l[0]))
            return textPair(language, QString::fromUtf8(l[1]), QString::fromUtf8(l[2]));
    }
    // An unknown status prints as stored; a bilingual receipt gets it as both texts.
    return textPair(language, status, status);
}

TextPair receiptLineOwnerLabel(ReceiptLanguage language, std::optional<int> guestIndex, const QString& customerName,
                               bool customerIsGuest) {
    // The index is read just when it is set and the customer is a guest. It counts from 0, so
    // index 0 prints "Guest 1".
    const bool guest = guestIndex && customerIsGuest;
    const QString english = guest ? QStringLiteral("Guest %1").arg(*guestIndex + 1) : customerName;
    const QString chinese = guest ? QStringLiteral("客人 %1").arg(*guestIndex + 1) : customerName;
    return textPair(language, QStringLiteral("For: ") + english, QStringLiteral("服務對象：") + chinese);
}

TextPair receiptCoveredByPackageLabel(ReceiptLanguage language, const QString& packageName, const QString& wasText) {
    if (wasText.isEmpty())
        return textPair(language, QStringLiteral("Covered by ") + packageName, QStringLiteral("由 ") + packageName + QStringLiteral(" 折抵"));
    // One arg call fills both places at once, so a package name that contains "%2" is printed
    // unchanged.
    return textPair(language, QStringLiteral("Covered by %1 (was %2)").arg(packageName, wasText),
                    QStringLiteral("由 %1 折抵（原價 %2）").arg(packageName, wasText));
}

TextPair receiptRedeemedWithVoucherLabel(ReceiptLanguage language, const QString& code, const QString& certificateName,
                                         const QString& wasText) {
    const QString certificate = code.isEmpty() ? certificateName : certificateName + QStringLiteral(" #") + code;
    // Each language is wrapped separately, since the texts differ in width. The old price goes in
    // as the tail, which wrapDetail keeps in one piece.
    const QString english =
        wrapDetail(QStringLiteral("Gift Certificate: ") + certificate,
                   wasText.isEmpty() ? QString() : QStringLiteral("(was ") + wasText + QLatin1Char(')'), QStringLiteral(" "));
    const QString chinese =
        wrapDetail(QStringLiteral("以服務券 ") + certificate + QStringLiteral(" 核銷"),
                   wasText.isEmpty() ? QString() : QStringLiteral("（原價 ") + wasText + QStringLiteral("）"));
    return textPair(language, english, chinese);
}

int printColumns(const QString& text) {
    int columns = 0;
    for (const auto& [cp, units] : codePoints(text))
        columns += columnsOf(cp);
    return columns;
}

// Fills lines of at most 46 columns word by word and joins them with line breaks. A word too long
// for one line is cut: 30 wide characters take 60 columns and become 23 (46 columns) and 7 (14
// columns), and the next word may follow on that last piece.
QString wrapDetail(const QString& text, const QString& tail, const QString& glue) {
    QStringList lines;
    QString current;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (printColumns(candidate) <= kDetailColumns) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current = word;
        while (printColumns(current) > kDetailColumns) {
            // The longest run of whole code points from the front that fits.
            int width = 0;
            qsizetype units = 0;
            for (const auto& [cp, n] : codePoints(current)) {
                if (width + columnsOf(cp) > kDetailColumns)
                    break;
                width += columnsOf(cp);
                units += n;
            }
            lines << current.left(units);
            current = current.mid(units);
        }
    }
    if (!tail.isEmpty()) {
        // The tail shares the last line if it fits with its glue: 21 + 1 + 12 = 34 columns stay
        // together, while 40 + 1 + 12 = 53 put the tail on its own line, without the glue.
        if (printColumns(current + glue + tail) > kDetailColumns) {
            lines << current;
            current = tail;
        } else {
            current = current + glue + tail;
        }
    }
    lines << current;
    return lines.join(QLatin1Char('\n'));
}

} // namespace glimmerpad::receipt
