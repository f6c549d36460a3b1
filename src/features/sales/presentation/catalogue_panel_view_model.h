#pragma once

#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/sales/presentation/queue_cards_model.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::checkin {

class CartNotifier;

// The selling side of the front desk and the sales page: the active services, products and
// packages as cards, narrowed by category and search text. A tap adds the item to the cart.
class CataloguePanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(int shownTab READ shownTab NOTIFY changed)
    Q_PROPERTY(bool hasPackages READ hasPackages NOTIFY changed)
    // The tab row: in the solid look the kinds the store has; otherwise services and products, and
    // packages once there are some.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString search READ search NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int contentState READ contentState NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QVariantList quickItems READ quickItems NOTIFY changed)
    Q_PROPERTY(bool showQuick READ showQuick NOTIFY changed)
    Q_PROPERTY(QString quickCategory READ quickCategory NOTIFY changed)
    // The quick services' category chips: {key, label}, "all" first. The keys are the program's own
    // categories, matched against the store's category names; the labels are in the screen's language.
    Q_PROPERTY(QVariantList quickChips READ quickChips NOTIFY changed)
    Q_PROPERTY(bool giftCardSaleEnabled READ giftCardSaleEnabled NOTIFY changed)
    Q_PROPERTY(bool cartEmpty READ cartEmpty NOTIFY changed)
    // "Gift Certificate": shown while a certificate can be sold; the reason when it cannot be tapped.
    Q_PROPERTY(bool certificateChipShown READ certificateChipShown NOTIFY changed)
    Q_PROPERTY(QString certificateChipReason READ certificateChipReason NOTIFY changed)
    // What the scrolling content shows, a row at a time (the quick services heading, rows of quick
    // services, rows of cards, the placeholders or the hint), so that only the rows on screen are
    // made and a change touches only the rows it changes.
    Q_PROPERTY(glimmerpad::checkin::QueueCardsModel* rows READ rows CONSTANT)
    // The solid-card look of the sales page: four cards a row and no quick services.
    Q_PROPERTY(bool solid READ solid WRITE setSolid NOTIFY changed)

public:
    enum Tab { Services = 0, Products = 1, Packages = 2 };
    Q_ENUM(Tab)
    enum Content { Loading = 0, Failed = 1, Empty = 2, Cards = 3 };
    Q_ENUM(Content)

    struct Deps {
        std::shared_ptr<FrontDeskRepository> repository;
        CartNotifier* cart = nullptr;
        // The price of an open-priced item (its name as subtitle); none when closed without one.
        std::function<QCoro::Task<std::optional<Money>>(QString subtitle)> askPrice;
        // Whether one more unit of a tracked product may go into the sale.
        std::function<QCoro::Task<bool>(int inSale, QString name, int stock, bool tracked)> confirmOversell;
        std::function<void()> sellGiftCard;
        // The staff picker asked when the store wants a staff member on every service added: none
        // when closed without a pick, a pick without staff for "Any".
        std::function<QCoro::Task<std::optional<std::optional<staff::StaffDto>>>(QString title, std::int64_t categoryId)>
            pickStaff;
        // The UI language code ("en", "zh").
        std::function<QString()> language;
        // The cart's add-ons (over the catalogue's one links read), and the add-on picker: the
        // chosen add-ons, empty when closed without a choice.
        CartAddOns* addOns = nullptr;
        std::function<QCoro::Task<std::vector<CartService>>(QString serviceName, std::vector<AddOnService> offered)>
            chooseAddOns;
        // Opens the cart's customer picker: true when the cart has a customer afterwards.
        std::function<QCoro::Task<bool>()> pickCartCustomer;
        // The certificate sale dialog (it adds its line itself) and whether the device can reach its
        // primary; without the dialog the chip is not offered.
        std::function<QCoro::Task<>()> addCertificate;
        std::function<bool()> primaryUnreachable;
        // The "cart_item_added" breadcrumb: sentence (English), customer id, amount in cents.
        std::function<void(QString sentence, std::optional<std::int64_t> customerId, std::optional<std::int64_t> amountCents)>
            itemAdded;
    };

    CataloguePanelViewModel(std::shared_ptr<const ScreenServices> services, Deps deps, QObject* parent = nullptr);

    int currentTab() const { return tab_; }
    int shownTab() const;
    bool hasPackages() const { return packageList_->value() && !packageList_->value()->empty(); }
    QVariantList tabs() const;
    QString search() const { return search_; }
    QVariantList categories() const;
    QVariantList items() const;
    int contentState() const;
    QString hintText() const;
    QVariantList quickItems() const;
    bool showQuick() const;
    QString quickCategory() const { return quickCategory_; }
    QVariantList quickChips() const;
    bool giftCardSaleEnabled() const;
    bool cartEmpty() const;
    bool certificateChipShown() const;
    QString certificateChipReason() const;
    QueueCardsModel* rows() const { return rows_; }
    bool solid() const { return solid_; }
    void setSolid(bool solid);

    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void setSearch(const QString& text);
    Q_INVOKABLE void selectCategory(qint64 id); // -1: All
    Q_INVOKABLE void setQuickCategory(const QString& key);
    Q_INVOKABLE void tapQuick(qint64 serviceId);
    Q_INVOKABLE void tapService(qint64 serviceId);
    Q_INVOKABLE void tapProduct(qint64 productId);
    Q_INVOKABLE void sellGiftCard();
    Q_INVOKABLE void tapPackage(qint64 packageId);
    Q_INVOKABLE void addCertificate();

    // The services and products the grid shows for the current state, in the sources' order.
    std::vector<CatalogueService> filteredServices() const;
    std::vector<CatalogueProduct> filteredProducts() const;
    // The next add finishes; for tests.
    QCoro::Task<bool> addService(CatalogueService service);
    QCoro::Task<bool> addProduct(CatalogueProduct product);
    QCoro::Task<bool> addPackage(CataloguePackage package);
    std::vector<CataloguePackage> filteredPackages() const;

signals:
    void changed();

private:
    std::optional<std::set<std::int64_t>> activeCategoryIds(const QString& type) const;
    QString displayName(const QString& name, const std::optional<QString>& alt) const;
    int linesHolding(bool product, std::int64_t id) const;
    int packageLines(std::int64_t id) const;
    // How many cards the shown tab has after filtering.
    std::size_t shownCount() const;
    void rebuildRows();
    // The rows made again, then everyone told.
    void refresh();
    void queryChanged(const Query* query);
    void itemAdded(const QString& sentence, std::optional<std::int64_t> amountCents = std::nullopt) const;

    std::shared_ptr<const ScreenServices> services_;
    Deps deps_;
    int tab_ = Services;
    std::optional<std::int64_t> category_;
    QString search_;
    QString quickCategory_ = QStringLiteral("all");
    qint64 highlightedQuick_ = -1;
    bool solid_ = false;
    bool holdRows_ = false;
    QueryOf<std::vector<CatalogueService>>* serviceList_;
    QueryOf<std::vector<CatalogueProduct>>* productList_;
    QueryOf<std::vector<CatalogueCategory>>* categoryList_;
    QueryOf<FrontDeskSettings>* settings_;
    QueryOf<std::vector<CataloguePackage>>* packageList_;
    QueryOf<bool>* certificates_;
    QueueCardsModel* rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
