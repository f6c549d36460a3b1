/*
 * Turns checkout tenders into their strings and JSON, and reads the refund preview back from JSON.
 * Built-in tenders come from an enum; custom ones are recognised by a shared prefix, which the
 * preview's custom list is filtered by too. The line types offer changed copies, so a price change
 * leaves the source line as it was.
 */
#include "core/models/checkout_models.h"

#include <algorithm>

namespace glimmerpad::models {

namespace {

const QLatin1String kCustomPrefix("custom:");

} // namespace

QString methodString(CheckoutPaymentMethod method) {
    switch (method) {
    case CheckoutPaymentMethod::card:
        return QStringLiteral("credit_card");
    case CheckoutPaymentMethod::cash:
        return QStringLiteral("cash");
    case CheckoutPaymentMethod::gift:
        return QStringLiteral("gift_card");
    case CheckoutPaymentMethod::package:
        return QStringLiteral("package");
    case CheckoutPaymentMethod::storeCredit:
        return QStringLiteral("store_credit");
    case CheckoutPaymentMethod::split:
        return QStringLiteral("split");
    case CheckoutPaymentMethod::onlineDeposit:
        return QStringLiteral("online_deposit");
    case CheckoutPaymentMethod::egift:
        return QStringLiteral("egift_card");
    }
    // Reached only by a value outside the enum; the answer is then a null string.
    return {};
}

const std::vector<QString>& kCheckoutTenderMethods() {
    // Filled on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<QString> methods = [] {
        std::vector<QString> out;
        for (auto m : {CheckoutPaymentMethod::card, CheckoutPaymentMethod::cash, CheckoutPaymentMethod::gift,
                       CheckoutPaymentMethod::package, CheckoutPaymentMethod::storeCredit, CheckoutPaymentMethod::split,
                       CheckoutPaymentMethod::onlineDeposit, CheckoutPaymentMethod::egift}) {
            if (m != CheckoutPaymentMethod::split) {
                out.push_back(methodString(m));
            }
        }
        return out;
    }();
    return methods;
}

// Exact, case-sensitive match: "cash" passes, while "Cash", "split" and a custom tender do not.
bool isCheckoutTenderMethod(const QString& method) {
    const auto& all = kCheckoutTenderMethods();
    return std::find(all.begin(), all.end(), method) != all.end();
}

std::optional<QString> customTenderName(const QString& method) {
    if (!method.startsWith(kCustomPrefix)) {
        return std::nullopt;
    }
    // "custom:Check" gives "Check"; a bare "custom:" gives an empty name, which is not the same as
    // none.
    return method.mid(kCustomPrefix.size());
}

bool isCustomTender(const QString& method) { return method.startsWith(kCustomPrefix); }

// The name is not checked: one that already has the prefix gets a second, and customTenderName
// strips just one.
QString customTenderMethod(const QString& name) { return kCustomPrefix + name; }

// Changes price alone; customPrice, preRedeemPrice and redemptionBase keep their old values in the
// copy.
CheckoutServiceLine CheckoutServiceLine::withPrice(Money newPrice) const {
    CheckoutServiceLine copy = *this;
    copy.price = newPrice;
    return copy;
}

CheckoutProductLine CheckoutProductLine::withPrice(Money newPrice) const {
    CheckoutProductLine copy = *this;
    copy.price = newPrice;
    return copy;
}

CheckoutPackageLine CheckoutPackageLine::withPrice(Money newPrice) const {
    CheckoutPackageLine copy = *this;
    copy.price = newPrice;
    return copy;
}

Json PaymentEntry::toJson() const {
    Json out = Json::object();
    out["method"] = method.toStdString();
    out["amount"] = amount.dollars();
    if (code) {
        out["code"] = code->toStdString();
    }
    if (card) {
        out["card"] = *card;
    }
    if (customerPackageId) {
        out["customerPackageId"] = *customerPackageId;
    }
    // Presence decides, not value: a tendered amount of zero is still written.
    if (tendered) {
        out["tendered"] = tendered->dollars();
    }
    if (egiftDeductionId) {
        out["egiftDeductionId"] = *egiftDeductionId;
    }
    if (unbookedChargeId) {
        out["unbookedChargeId"] = *unbookedChargeId;
    }
    return out;
}

std::optional<RefundPayoutPreview> RefundPayoutPreview::fromJson(models::JsonView value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    RefundPayoutPreview p;
    p.moneyTotal = json::optMoney(value, "moneyTotal").value_or(Money::zero());
    // An absent list reads as empty, but a value that is not a list fails the read. Elements that
    // are not text are skipped.
    auto readTexts = [&](const char* key, bool customOnly) {
        std::vector<QString> out;
        const auto list = json::member(value, key);
        if (!list) {
            return out;
        }
        if (!list->isList()) {
            json::fail(key, "must be a list");
        }
        for (const models::JsonView element : list->elements()) {
            if (!element.isText()) {
                continue;
            }
            QString text = json::qtext(element);
            if (!customOnly || text.startsWith(kCustomPrefix)) {
                out.push_back(std::move(text));
            }
        }
        return out;
    };
    p.methods = readTexts("methods", false);
    p.cardAvailable = json::flag(value, "cardAvailable");
    // With ["cash", "custom:Check", 5] under this key, only "custom:Check" is kept; under
    // "methods" the same list would keep both texts.
    p.customMethods = readTexts("customMethods", true);
    return p;
}

std::optional<RefundPayoutPreview> RefundPayoutPreview::offered(const std::optional<RefundPayoutPreview>& preview) {
    // A zero or negative total gives none, so a caller has a single case to test for nothing to
    // pay out.
    if (preview && preview->moneyTotal.isPositive()) {
        return preview;
    }
    return std::nullopt;
}

} // namespace glimmerpad::models
