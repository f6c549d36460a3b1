/*
 * Turns the promotion rules into money texts for the picker and keeps the answer staff give, which
 * answer() stores before finished() is emitted.
 */
#include "features/sales/presentation/gift_card_promo_view_model.h"

#include "core/utils/money_format.h"

#include <QVariantMap>

namespace glimmerpad::checkin {

QVariantList GiftCardPromoViewModel::rules() const {
    QVariantList out;
    // The card value is the sum: a threshold of 100 with a bonus of 20 shows 120.
    for (const auto& r : rules_)
        out.push_back(QVariantMap{
            {"name", r.name},
            {"amounts", utils::formatMoney(r.threshold.dollars()) + " + " + utils::formatMoney(r.bonus.dollars())},
            {"cardValue", utils::formatMoney((r.threshold + r.bonus).dollars())}});
    return out;
}

void GiftCardPromoViewModel::choose(int index) {
    if (index < 0 || index >= static_cast<int>(rules_.size()))
        return;
    answer(GiftCardSellIntent::of(rules_[static_cast<std::size_t>(index)]));
}

void GiftCardPromoViewModel::answer(GiftCardSellIntent intent) {
    // The first answer stands, so a second tap neither replaces chosen_ nor emits finished()
    // again.
    if (answered_)
        return;
    chosen_ = std::move(intent);
    answered_ = true;
    emit finished();
}

} // namespace glimmerpad::checkin
