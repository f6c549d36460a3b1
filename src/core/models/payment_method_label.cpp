/*
 * Finds a payment method's label by trying a fixed table of built-in methods first, then the
 * custom tender name, and last the method string itself, so the result is never missing.
 */
#include "core/models/payment_method_label.h"

#include "core/models/checkout_models.h"

namespace glimmerpad::utils {

namespace {

struct Label {
    const char16_t* method;
    const char16_t* english;
    const char16_t* traditional;
    const char16_t* simplified;
};

// Keys are compared exactly, case included: "credit_card" finds "Card" in English, "Credit_Card"
// finds no row.
constexpr Label kLabels[] = {
    {u"cash", u"Cash", u"現金", u"现金"},
    {u"credit_card", u"Card", u"信用卡", u"信用卡"},
    {u"gift_card", u"Gift Card", u"禮品卡", u"礼品卡"},
    {u"store_credit", u"Store Credit", u"店內信用", u"店内信用"},
    {u"package", u"Package credit", u"套餐儲值", u"套餐储值"},
    {u"stored_value", u"Stored Value", u"儲值金額", u"储值金额"},
    {u"online_deposit", u"Online deposit", u"線上定金", u"线上定金"},
    {u"egift_card", u"E-Gift", u"電子禮品卡", u"电子礼品卡"},
};

} // namespace

QString paymentMethodLabel(AppLanguage language, const QString& method) {
    for (const Label& l : kLabels) {
        if (method == QStringView(l.method)) {
            switch (language) {
            case AppLanguage::TraditionalChinese:
                return QString::fromUtf16(l.traditional);
            case AppLanguage::SimplifiedChinese:
                return QString::fromUtf16(l.simplified);
            case AppLanguage::English:
                return QString::fromUtf16(l.english);
            }
        }
    }
    // Asked only after the table, so a built-in method keeps its own label.
    if (auto name = models::customTenderName(method)) {
        return *name;
    }
    return method;
}

} // namespace glimmerpad::utils
