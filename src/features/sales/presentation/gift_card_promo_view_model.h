#pragma once

#include "features/sales/data/gift_card_sell_intent.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkin {

// The promotion picker before a gift card sale: a promotion, a custom amount, or nothing.
class GiftCardPromoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sell-gift-card action with the active promotions")
    // Each: name, amounts ("<threshold> + <bonus>"), cardValue (money text).
    Q_PROPERTY(QVariantList rules READ rules CONSTANT)

public:
    explicit GiftCardPromoViewModel(std::vector<GiftCardPromoRule> rules, QObject* parent = nullptr)
        : QObject(parent), rules_(orderedPromoRules(std::move(rules))) {}
    QVariantList rules() const;
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void chooseCustomAmount() { answer(GiftCardSellIntent::plainSale()); }
    Q_INVOKABLE void cancel() { answered_ = true; emit finished(); }

    const std::optional<GiftCardSellIntent>& chosen() const { return chosen_; }
    bool answered() const { return answered_; }

signals:
    void finished();

private:
    void answer(GiftCardSellIntent intent);
    std::vector<GiftCardPromoRule> rules_;
    std::optional<GiftCardSellIntent> chosen_;
    bool answered_ = false;
};

} // namespace glimmerpad::checkin
