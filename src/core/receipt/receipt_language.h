#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::receipt {

// The store's receipt language: "zh" prints Chinese, "both" Chinese with English under it, any
// other value English. Receipts have no Simplified Chinese form.
enum class ReceiptLanguage { en, zh, both };

ReceiptLanguage receiptLanguageFrom(const QString& stored);
// "en", "zh" or "both".
QString receiptLanguageName(ReceiptLanguage language);

// A printed text and, in a bilingual receipt, its second language.
struct TextPair {
    QString first;
    std::optional<QString> second;
    bool operator==(const TextPair&) const = default;
};

// (Chinese, none) for "zh", (Chinese, English) for "both", (English, none) otherwise.
TextPair textPair(ReceiptLanguage language, const QString& english, const QString& chinese);

// The label set of a receipt language: a copy of the Chinese set whose secondary is the English set
// for "both".
template <class Strings>
Strings labelSetFor(ReceiptLanguage language, const Strings& english, const Strings& chinese) {
    switch (language) {
    case ReceiptLanguage::zh: return chinese;
    case ReceiptLanguage::both: {
        Strings both = chinese;
        both.secondary = &english;
        return both;
    }
    case ReceiptLanguage::en: break;
    }
    return english;
}

} // namespace glimmerpad::receipt
