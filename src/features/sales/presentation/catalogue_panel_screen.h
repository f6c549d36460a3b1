#pragma once

// The catalogue panel the sales page and the front desk host: its view-model and its flows (the
// price pad, the add-on picker, the staff picker, the gift card sale with its promotion and batch).

#include "features/sales/data/gift_card_sell_intent.h"
#include "shared/boot/app_context.h"
#include "shared/boot/ports.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::boot {
class AppContext;
}

namespace glimmerpad::checkin {

class CartAddOns;
class CartNotifier;
class CartPanelViewModel;
class GiftCardLookup;
class CataloguePanelViewModel;

// What the catalogue panel is made with.
struct CataloguePanelPorts {
    static constexpr bool checkedPorts = true;
    std::shared_ptr<const ScreenServices> services;
    CartNotifier* cart = nullptr;
    // The cart panel whose customer picker a package sale opens when the cart has no customer.
    CartPanelViewModel* cartPanel = nullptr;
    // The add-ons a tapped service offers.
    CartAddOns* addOns = nullptr;
    // The user-action breadcrumb: action, screen, sentence (English), customer id, amount in cents.
    std::function<void(const std::string& action, const std::string& screen, const QString& sentence,
                       std::optional<std::int64_t> customerId, std::optional<std::int64_t> amountCents)>
        breadcrumb;
    // The store's gift cards by code: a code already sold is not sold again.
    std::shared_ptr<GiftCardLookup> giftCards;
    // The active gift card promotion rules; a sale without promotion when none.
    boot::OptionalPort<QCoro::Task<std::vector<GiftCardPromoRule>>()> promoRules{
        "a panel made without the primary sells a card at the amount entered"};
    // The gift certificate sale dialog of the "Gift Certificate" chip, and whether this device
    // works as the emergency buffer (the chip then opens nothing).
    std::function<QCoro::Task<>()> addCertificate;
    std::function<bool()> primaryUnreachable;
};

// The panel's ports as the container holds them (the screen services, the cart and its panel, the
// event logger).
CataloguePanelPorts cataloguePanelPorts(const boot::AppContext& context);
CataloguePanelViewModel* makeCataloguePanelViewModel(const CataloguePanelPorts& ports, QObject* owner);
// The same panel as a screen hands it to QML.
QVariant cataloguePanelValue(const CataloguePanelPorts& ports, QObject* owner);

// The breadcrumb sentence of a gift card sale: one card, or several of one face value.
QString giftCardsAddedSentence(int count, Money faceValue);

} // namespace glimmerpad::checkin

// What the gift certificate feature gives the catalogue panel.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::function<QCoro::Task<>()>> addCertificateDialog{"addCertificateDialogProvider"};
inline constexpr Provider<std::function<bool()>> certificatePrimaryUnreachable{"primaryUnreachableProvider"};
} // namespace glimmerpad::boot::providers
