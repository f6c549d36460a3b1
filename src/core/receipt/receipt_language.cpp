/*
 * Converts the stored language code to the enum and back, and picks the one or two texts that a
 * receipt prints for it.
 */
#include "core/receipt/receipt_language.h"

namespace glimmerpad::receipt {

ReceiptLanguage receiptLanguageFrom(const QString& stored) {
    if (stored == QLatin1String("zh"))
        return ReceiptLanguage::zh;
    if (stored == QLatin1String("both"))
        return ReceiptLanguage::both;
    // Anything unknown, including empty text, becomes English, so reading "fr" and naming the
    // result gives "en".
    return ReceiptLanguage::en;
}

QString receiptLanguageName(ReceiptLanguage language) {
    switch (language) {
    case ReceiptLanguage::zh: return QStringLiteral("zh");
    case ReceiptLanguage::both: return QStringLiteral("both");
    case ReceiptLanguage::en: break;
    }
    return QStringLiteral("en");
}

TextPair textPair(ReceiptLanguage language, const QString& english, const QString& chinese) {
    switch (language) {
    case ReceiptLanguage::zh: return {chinese, std::nullopt};
    case ReceiptLanguage::both: return {chinese, english};
    case ReceiptLanguage::en: break;
    }
    return {english, std::nullopt};
}

} // namespace glimmerpad::receipt
