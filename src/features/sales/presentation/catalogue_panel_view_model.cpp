/*
 * Feeds a selling panel from six reads of services, products, categories, settings, packages and
 * certificates, and turns taps into cart lines. A read that ends, a cart change, a language change
 * or a filter change goes through refresh(), which makes the rows again from the read values and
 * then emits changed(). The getters work out their answer from those values and the tab, category
 * and search text at the time of the call. A tap looks its item up in the loaded list and starts a
 * coroutine that asks its questions one after another before it touches the cart. The cart's own
 * signal then brings the new counts back to the cards.
 */
#include "features/sales/presentation/catalogue_panel_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/display_name.h"
#include "core/utils/money_format.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_add_ons.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

namespace glimmerpad::checkin {

namespace {

// Grid cards use the list amount format, while the quick services call formatMoney directly.
QString cataloguePrice(const Money& m) {
    return utils::formatMoneyListAmount(m.dollars());
}

// No exception may leave a tap into Qt; the cart reports its own failures.
QCoro::Task<> catalogueAddInBackground(QCoro::Task<bool> task) {
    try {
        // The task is moved into this coroutine's frame, so it lives until it ends although the
        // caller drops the returned task. The bool is dropped too: a refused add needs no further
        // step here.
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

// The queries and the row model are children of this object, so Qt deletes them with it and the
// raw pointers need no delete.
CataloguePanelViewModel::CataloguePanelViewModel(std::shared_ptr<const ScreenServices> services, Deps deps,
                                                 QObject* parent)
    : QObject(parent), services_(std::move(services)), deps_(std::move(deps)),
      serviceList_(new QueryOf<std::vector<CatalogueService>>(QStringLiteral("activeServices"), this)),
      productList_(new QueryOf<std::vector<CatalogueProduct>>(QStringLiteral("activeProducts"), this)),
      categoryList_(new QueryOf<std::vector<CatalogueCategory>>(QStringLiteral("categories"), this)),
      settings_(new QueryOf<FrontDeskSettings>(QStringLiteral("catalogueSettings"), this)),
      packageList_(new QueryOf<std::vector<CataloguePackage>>(QStringLiteral("servicePackages"), this)),
      certificates_(new QueryOf<bool>(QStringLiteral("sellableCertificates"), this)),
      rows_(new QueueCardsModel(this)) {
    // The fetch closures hold their own share of the repository and not this object, so a read
    // under way does not depend on the panel.
    auto repo = deps_.repository;
    // A primary without the package catalogue sells no packages from here: no tab, no chip.
    packageList_->setFetch([repo]() {
        // The inner lambda captures nothing and takes the repository as a parameter. A coroutine
        // copies its parameters into its frame, but captures stay in the closure object, which is
        // gone once this call returns.
        return [](std::decay_t<decltype(repo)> repo) -> QCoro::Task<std::vector<CataloguePackage>> {
            try {
                co_return co_await repo->servicePackages();
            } catch (const CatalogueRouteUnavailable&) {
                // An empty list is still a value, so the packages count as loaded and
                // hasPackages() is false. Other exceptions pass on to the query.
                co_return std::vector<CataloguePackage>{};
            }
        }(repo);
    });
    certificates_->setFetch([repo]() {
        return [](std::decay_t<decltype(repo)> repo) -> QCoro::Task<bool> {
            try {
                co_return co_await repo->hasSellableCertificates();
            } catch (const CatalogueRouteUnavailable&) {
                // False keeps the chip hidden through certificateChipShown(), the same as a store
                // with nothing to sell.
                co_return false;
            }
        }(repo);
    });
    if (deps_.addOns) {
        // The links are read while the panel shows, so that a tap finds them in memory.
        catalogueAddInBackground(deps_.addOns->ensureLinks());
    }
    serviceList_->setFetch([repo] { return repo->activeServices(); });
    productList_->setFetch([repo] { return repo->activeProducts(); });
    categoryList_->setFetch([repo] { return repo->categories(); });
    settings_->setFetch([repo] { return repo->settings(); });
    using data::DataDomain;
    // The settings query is left out of this loop because it watches another domain. The signals
    // are connected before the first reload() below, so that a read that answers at once is heard.
    for (Query* q : std::initializer_list<Query*>{serviceList_, productList_, categoryList_, packageList_, certificates_}) {
        // A definition saved in the settings reaches the package tab and the certificate sale.
        const bool definitions = q == packageList_ || q == certificates_;
        q->watch(*services_, definitions ? data::DataDomainSet{DataDomain::catalogue, DataDomain::packages}
                                         : data::DataDomainSet{DataDomain::catalogue});
        connect(q, &Query::changed, this, [this, q] { queryChanged(q); });
    }
    // A store settings write names the sessions domain: a saved sale switch reaches "Sell Gift Card".
    settings_->watch(*services_, {DataDomain::sessions});
    connect(settings_, &Query::changed, this, [this] { queryChanged(settings_); });
    // The cards carry their count of cart lines, so a change of the cart has to make the rows
    // again and not only emit changed().
    if (deps_.cart)
        connect(deps_.cart, &CartNotifier::stateChanged, this, &CataloguePanelViewModel::refresh);
    // Labels and names are put into the row maps as finished text, so a new language shows only
    // after the rows are made again.
    services_->onLanguageChange(this, [this] { refresh(); });
    // Reads that answer at once (a primary in process) make the rows once, not once per read.
    holdRows_ = true;
    // While holdRows_ is set, refresh() still emits changed() but leaves the rows alone; the one
    // rebuildRows() at the end makes them.
    serviceList_->reload();
    productList_->reload();
    categoryList_->reload();
    settings_->reload();
    packageList_->reload();
    // Without the sale dialog the chip stays hidden whatever the answer, so the read is skipped.
    if (deps_.addCertificate)
        certificates_->reload();
    // This has to be cleared before the constructor ends, or no later refresh() would make the
    // rows again.
    holdRows_ = false;
    rebuildRows();
}

// The rows come first and the signal second, so a listener that reads the row model on changed()
// finds the new rows.
void CataloguePanelViewModel::refresh() {
    if (!holdRows_)
        rebuildRows();
    emit changed();
}

void CataloguePanelViewModel::queryChanged(const Query* query) {
    // A read that starts keeps what the rows show (the last list, or the placeholders); whether
    // certificates sell shows only in the chip.
    if (query->loading() || query == certificates_) {
        emit changed();
        return;
    }
    refresh();
}

// The look changes more than the style: cards go from three to four a row, the quick services
// leave the rows, and the tabs of empty lists disappear. An equal value returns early and emits
// nothing.
void CataloguePanelViewModel::setSolid(bool solid) {
    if (solid == solid_)
        return;
    solid_ = solid;
    refresh();
}

// Counts the filtered source items, so contentState() can tell Empty from Cards without building
// the card maps.
std::size_t CataloguePanelViewModel::shownCount() const {
    if (shownTab() == Packages)
        return filteredPackages().size();
    return shownTab() == Products ? filteredProducts().size() : filteredServices().size();
}

// Builds the whole row list anew: first the quick services when they show, then either the cards,
// one placeholder row or one hint row. The stable keys let the model match new rows with old ones.
void CataloguePanelViewModel::rebuildRows() {
    std::vector<QVariantMap> rows;
    // A row is named by what it holds, so a row that keeps its cards keeps its delegate.
    const auto chunked = [&rows](const QVariantList& all, int width, const QString& kind) {
        // Seven items at width 3 start rows at 0, 3 and 6; mid() cuts the last one short, giving
        // rows of 3, 3 and 1. An empty list adds no row.
        for (qsizetype at = 0; at < all.size(); at += width) {
            const QVariantList items = all.mid(at, width);
            // Services 12 and 15 at width 3 give "cards3:service12:service15". The width is part
            // of the key, so a change of look gives new keys. Prices and counts are not, so a
            // changed price keeps the key.
            QString key = kind + QString::number(width);
            for (const QVariant& item : items) {
                const QVariantMap m = item.toMap();
                // Quick items have no "kind" entry, so their part of the key is the id alone, as
                // in "quick4:12:15".
                key += u':' + m.value(QStringLiteral("kind")).toString() + m.value(QStringLiteral("id")).toString();
            }
            rows.push_back({{QStringLiteral("key"), key}, {QStringLiteral("kind"), kind}, {QStringLiteral("items"), items}});
        }
    };
    if (!solid_ && showQuick()) {
        rows.push_back({{QStringLiteral("key"), QStringLiteral("quickHeader")}, {QStringLiteral("kind"), QStringLiteral("quickHeader")}});
        chunked(quickItems(), 4, QStringLiteral("quick"));
        // rows.back() is a row of quick services here and not the heading, because showQuick() is
        // true only when quickItems() has at least one entry. Keep the two conditions the same.
        rows.back()[QStringLiteral("last")] = true;
    }
    switch (contentState()) {
    case Cards:
        chunked(items(), solid_ ? 4 : 3, QStringLiteral("cards"));
        break;
    case Loading:
        rows.push_back({{QStringLiteral("key"), QStringLiteral("loading")}, {QStringLiteral("kind"), QStringLiteral("loading")}});
        break;
    // Failed and Empty both land here; hintText() tells them apart.
    default:
        rows.push_back({{QStringLiteral("key"), QStringLiteral("hint")},
                        {QStringLiteral("kind"), QStringLiteral("hint")},
                        {QStringLiteral("text"), hintText()}});
        break;
    }
    rows_->setCards(std::move(rows));
}

// tab_ keeps what was chosen, and this gives what can be shown. With Packages chosen and no
// packages loaded it falls back to Services, and Packages returns by itself once the list has
// entries.
int CataloguePanelViewModel::shownTab() const {
    if (tab_ == Packages && hasPackages())
        return Packages;
    return tab_ == Products ? Products : Services;
}

QVariantList CataloguePanelViewModel::tabs() const {
    const auto tab = [this](Tab which, const char* en, const char* hant, const char* hans) {
        return QVariantMap{{QStringLiteral("tab"), which}, {QStringLiteral("label"), tr3(en, hant, hans)}};
    };
    QVariantList out;
    // In the solid look a list that is not yet read counts like an empty one, so its tab appears
    // only when the read brings items.
    if (!solid_ || (serviceList_->value() && !serviceList_->value()->empty()))
        out.push_back(tab(Services, "Services", "服務", "服务"));
    if (!solid_ || (productList_->value() && !productList_->value()->empty()))
        out.push_back(tab(Products, "Products", "產品", "产品"));
    if (hasPackages())
        out.push_back(tab(Packages, "Packages", "套餐", "套餐"));
    return out;
}

// No value means the categories are not read yet; an empty set means they are read and none of
// this type is active. The filter receives the two as different cases.
std::optional<std::set<std::int64_t>> CataloguePanelViewModel::activeCategoryIds(const QString& type) const {
    if (!categoryList_->value())
        return std::nullopt;
    std::set<std::int64_t> ids;
    for (const auto& c : *categoryList_->value())
        if (c.type == type && c.isActive)
            ids.insert(c.id);
    return ids;
}

QString CataloguePanelViewModel::displayName(const QString& name, const std::optional<QString>& alt) const {
    // Without a language callback the names are chosen as for English, and until the settings are
    // read there is no alternative locale.
    const QString language = deps_.language ? deps_.language() : QStringLiteral("en");
    const auto altLocale = settings_->value() ? settings_->value()->menuAltLocale : std::nullopt;
    return utils::menuDisplayName(language, altLocale, name, alt);
}

// The "All" entry has id -1, which selectCategory() turns back into no category. It stands alone
// on the packages tab and until the categories are read.
QVariantList CataloguePanelViewModel::categories() const {
    QVariantList out;
    out.push_back(QVariantMap{{QStringLiteral("id"), -1},
                              {QStringLiteral("label"), tr3("All", "全部", "全部")},
                              {QStringLiteral("selected"), !category_.has_value()}});
    if (!categoryList_->value() || shownTab() == Packages)
        return out;
    const QString type = shownTab() == Products ? QStringLiteral("product") : QStringLiteral("service");
    for (const auto& c : *categoryList_->value())
        if (c.type == type && c.isActive)
            out.push_back(QVariantMap{{QStringLiteral("id"), QVariant::fromValue(c.id)},
                                      {QStringLiteral("label"), displayName(c.name, c.nameAlt)},
                                      {QStringLiteral("selected"), category_ == c.id}});
    return out;
}

std::vector<CatalogueService> CataloguePanelViewModel::filteredServices() const {
    if (!serviceList_->value())
        return {};
    // The search text is matched on the name this lambda returns, which is the main name and not
    // nameAlt. The category set holds only active categories of type "service".
    return filterCatalogueItems(
        *serviceList_->value(), activeCategoryIds(QStringLiteral("service")),
        [](const CatalogueService& s) { return s.categoryId; }, [](const CatalogueService& s) { return s.name; },
        search_, category_);
}

std::vector<CatalogueProduct> CataloguePanelViewModel::filteredProducts() const {
    if (!productList_->value())
        return {};
    return filterCatalogueItems(
        *productList_->value(), activeCategoryIds(QStringLiteral("product")),
        [](const CatalogueProduct& p) { return p.categoryId; }, [](const CatalogueProduct& p) { return p.name; },
        search_, category_);
}

// Counts cart lines and not quantities. The kind is tested together with the id, since a service
// and a product may have the same id.
int CataloguePanelViewModel::linesHolding(bool product, std::int64_t id) const {
    if (!deps_.cart)
        return 0;
    int n = 0;
    for (const auto& line : deps_.cart->state()->items) {
        if (product && line.kind == CartItemKind::product && line.product && line.product->id == id)
            ++n;
        if (!product && line.kind == CartItemKind::service && line.service && line.service->id == id)
            ++n;
    }
    return n;
}

int CataloguePanelViewModel::packageLines(std::int64_t id) const {
    if (!deps_.cart)
        return 0;
    int n = 0;
    for (const auto& line : deps_.cart->state()->items)
        if (line.kind == CartItemKind::package && line.package && line.package->id == id)
            ++n;
    return n;
}

// Packages are filtered by the search text alone: both category arguments are empty, and the 0
// only fills the place of a category id.
std::vector<CataloguePackage> CataloguePanelViewModel::filteredPackages() const {
    if (!packageList_->value())
        return {};
    return filterCatalogueItems(
        *packageList_->value(), std::nullopt, [](const CataloguePackage&) { return std::int64_t(0); },
        [](const CataloguePackage& p) { return p.name; }, search_, std::nullopt);
}

QVariantList CataloguePanelViewModel::items() const {
    QVariantList out;
    const QString minutes = tr3("min", "分", "分");
    if (shownTab() == Packages) {
        for (const auto& p : filteredPackages()) {
            // A package of ten sessions shows "10×"; the types "value" and "period" replace that
            // with words. The text goes out under "minutes", the entry that holds the duration on
            // a service card.
            QString kind = QString::number(p.totalSessions) + QStringLiteral("×");
            if (p.type == QLatin1String("value"))
                kind = tr3("Stored value", "儲值", "储值");
            else if (p.type == QLatin1String("period"))
                kind = tr3("Period pass", "時效", "时效");
            out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("package")},
                                      {QStringLiteral("id"), QVariant::fromValue(p.id)},
                                      {QStringLiteral("name"), displayName(p.name, p.nameAlt)},
                                      {QStringLiteral("price"), cataloguePrice(p.price)},
                                      {QStringLiteral("minutes"), kind},
                                      {QStringLiteral("inCart"), false},
                                      {QStringLiteral("count"), packageLines(p.id)}});
        }
        return out;
    }
    if (shownTab() == Products) {
        for (const auto& p : filteredProducts()) {
            const int n = linesHolding(true, p.id);
            // A missing SKU goes out as an empty string, so the entry has a string in both cases.
            QString second;
            if (p.sku && !p.sku->isEmpty())
                second = *p.sku;
            out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("product")},
                                      {QStringLiteral("id"), QVariant::fromValue(p.id)},
                                      {QStringLiteral("name"), displayName(p.name, p.nameAlt)},
                                      {QStringLiteral("price"), cataloguePrice(p.price)},
                                      {QStringLiteral("sku"), second},
                                      {QStringLiteral("tracked"), p.trackInventory},
                                      {QStringLiteral("stockText"), QStringLiteral("Stock: ") + QString::number(p.stock)},
                                      {QStringLiteral("stockNegative"), p.stock < 0},
                                      {QStringLiteral("inCart"), n > 0},
                                      {QStringLiteral("count"), n}});
        }
        return out;
    }
    for (const auto& s : filteredServices()) {
        const int n = linesHolding(false, s.id);
        out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("service")},
                                  {QStringLiteral("id"), QVariant::fromValue(s.id)},
                                  {QStringLiteral("name"), displayName(s.name, s.nameAlt)},
                                  {QStringLiteral("price"), cataloguePrice(s.price)},
                                  {QStringLiteral("minutes"), QString::number(s.estimatedMinutes) + u' ' + minutes},
                                  {QStringLiteral("inCart"), n > 0},
                                  {QStringLiteral("count"), n}});
    }
    return out;
}

int CataloguePanelViewModel::contentState() const {
    // The casts give the three branches one type, since the queries hold different value types.
    const Query* q = shownTab() == Products   ? static_cast<const Query*>(productList_)
                     : shownTab() == Packages ? static_cast<const Query*>(packageList_)
                                              : serviceList_;
    const bool loaded = shownTab() == Products   ? productList_->value().has_value()
                        : shownTab() == Packages ? packageList_->value().has_value()
                                                 : serviceList_->value().has_value();
    // The value is tested before the failure, so a query that holds a list shows that list even if
    // it also reports a failure. Failed appears only when there is nothing to show.
    if (!loaded)
        return q->failed() ? Failed : Loading;
    // Empty covers both a store without such items and filters that leave none.
    return shownCount() == 0 ? Empty : Cards;
}

QString CataloguePanelViewModel::hintText() const {
    switch (contentState()) {
    case Failed: {
        const Query* q = shownTab() == Products   ? static_cast<const Query*>(productList_)
                         : shownTab() == Packages ? static_cast<const Query*>(packageList_)
                                                  : serviceList_;
        return tr3("Load failed: ", "載入失敗：", "载入失败：") + q->errorText();
    }
    case Empty:
        if (shownTab() == Packages)
            return tr3("No packages found", "找不到套餐", "找不到套餐");
        return shownTab() == Products ? tr3("No products found", "找不到產品", "找不到产品")
                                      : tr3("No services found", "找不到服務項目", "找不到服务项目");
    default:
        return {};
    }
}

// Reads the whole service list: the chosen category and the search text play no part, only the
// quick chip. Category names are compared in lower case, so "Hair" matches the chip key "hair".
QVariantList CataloguePanelViewModel::quickItems() const {
    QVariantList out;
    if (!serviceList_->value())
        return out;
    for (const auto& s : *serviceList_->value()) {
        const QString key = s.categoryName.toLower();
        if (quickCategory_ != QLatin1String("all") && key != quickCategory_)
            continue;
        out.push_back(QVariantMap{{QStringLiteral("id"), QVariant::fromValue(s.id)},
                                  {QStringLiteral("name"), s.name},
                                  {QStringLiteral("category"), key},
                                  {QStringLiteral("price"), utils::formatMoney(s.price.dollars())},
                                  {QStringLiteral("highlighted"), s.id == highlightedQuick_}});
    }
    return out;
}

// Apart from "all", the keys are compared with lower-cased category names, so a new key must be
// written in lower case.
QVariantList CataloguePanelViewModel::quickChips() const {
    const auto chip = [](const char* key, QString label) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("label"), std::move(label)}};
    };
    return {chip("all", tr3("All", "全部", "全部")), chip("hair", tr3("Hair", "美髮", "美发")),
            chip("nail", tr3("Nail", "美甲", "美甲")), chip("spa", tr3("Spa", "水療", "水疗")),
            chip("makeup", tr3("Makeup", "彩妝", "彩妆"))};
}

// Uses the same match as quickItems() and stops at the first hit. Any search text hides the
// section, so that only the results remain.
bool CataloguePanelViewModel::showQuick() const {
    if (shownTab() != Services || !search_.isEmpty() || !serviceList_->value())
        return false;
    for (const auto& s : *serviceList_->value())
        if (quickCategory_ == QLatin1String("all") || s.categoryName.toLower() == quickCategory_)
            return true;
    return false;
}

// Stays false until the settings are read, so the sale is not offered before the store's switch is
// known.
bool CataloguePanelViewModel::giftCardSaleEnabled() const {
    return deps_.sellGiftCard && settings_->value() && settings_->value()->giftCardSaleEnabled;
}

bool CataloguePanelViewModel::certificateChipShown() const {
    return deps_.addCertificate && certificates_->value() && *certificates_->value();
}

// An empty text means the chip can be tapped. Without a primaryUnreachable callback the primary
// counts as reachable.
QString CataloguePanelViewModel::certificateChipReason() const {
    if (deps_.primaryUnreachable && deps_.primaryUnreachable())
        return tr3("Adding a Gift Certificate needs the main device. Reconnect to add one.",
                   "新增服務券需要連線主機，請重新連線後再新增。", "新增服务券需要连接主机，请重新连接后再新增。");
    return {};
}

void CataloguePanelViewModel::addCertificate() {
    // The reason is asked again at the tap, because the connection may have changed since the chip
    // was last drawn.
    if (!deps_.addCertificate || !certificateChipReason().isEmpty())
        return;
    utils::detach(deps_.addCertificate(), {});
}

void CataloguePanelViewModel::tapPackage(qint64 packageId) {
    if (!packageList_->value())
        return;
    for (const auto& p : *packageList_->value())
        if (p.id == packageId) {
            // The package is passed by value into the coroutine's frame, so a reload may replace
            // the list while the customer picker is open. An id that is no longer in the list does
            // nothing.
            catalogueAddInBackground(addPackage(p));
            return;
        }
}

// Tells the host about a line the cart has accepted. The calls in this class pass no amount, so
// amountCents is empty in them.
void CataloguePanelViewModel::itemAdded(const QString& sentence, std::optional<std::int64_t> amountCents) const {
    if (!deps_.itemAdded)
        return;
    try {
        // The customer is read at this moment, after the add; without a cart or a customer the id
        // goes out empty.
        const auto& customer = deps_.cart ? deps_.cart->state()->selectedCustomer : std::nullopt;
        deps_.itemAdded(sentence, customer ? std::optional<std::int64_t>(customer->id) : std::nullopt, amountCents);
    } catch (...) {
        // A breadcrumb never undoes the line it tells of.
    }
}

// Sells a package only to a known customer: with none in the cart it opens the picker first.
// Returns true only when the cart took the line.
QCoro::Task<bool> CataloguePanelViewModel::addPackage(CataloguePackage p) {
    if (!deps_.cart)
        co_return false;
    // The panel may be destroyed during any co_await. alive_ dies with it, so expired() has to be
    // tested before members are used again. The cart pointer is copied to a local for the same
    // reason, and the cart itself must outlive the add.
    const std::weak_ptr<bool> alive = alive_;
    CartNotifier* cart = deps_.cart;
    if (!cart->state()->selectedCustomer) {
        bool chosen = false;
        if (deps_.pickCartCustomer)
            chosen = co_await deps_.pickCartCustomer();
        if (alive.expired())
            co_return false;
        // The cart is asked again, because the picker's answer alone does not prove that a
        // customer is set. The message appears only when the picker gave none.
        if (!chosen || !cart->state()->selectedCustomer) {
            if (!chosen && services_->toast)
                services_->toast->error(
                    tr3("Select a customer to sell a package", "售出套餐前請先選擇客戶", "售出套餐前请先选择客户"));
            co_return false;
        }
    }
    CartPackage line;
    line.id = p.id;
    line.name = p.name;
    line.nameAlt = p.nameAlt;
    line.type = p.type;
    line.price = p.price;
    line.totalSessions = p.totalSessions;
    const bool added = co_await cart->addPackage(line);
    // The cart's answer is returned even if the panel is gone; only the breadcrumb is skipped, as
    // it reads members.
    if (added && !alive.expired())
        itemAdded(QStringLiteral("Added package \"") + p.name + QStringLiteral("\" to the cart"));
    co_return added;
}

// A panel without a cart counts as having an empty one.
bool CataloguePanelViewModel::cartEmpty() const {
    return !deps_.cart || deps_.cart->state()->items.empty();
}

void CataloguePanelViewModel::switchTab(int tab) {
    // A number that is neither Products nor Packages selects Services, so tab_ holds only valid
    // tabs.
    tab_ = tab == Products ? Products : tab == Packages ? Packages : Services;
    // Category ids belong to one item type, so a choice kept from the old tab could match nothing
    // on the new one.
    category_.reset();
    search_.clear();
    refresh();
}

// Compares the trimmed text, so typing a space after "cut" makes no new rows.
void CataloguePanelViewModel::setSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == search_)
        return;
    search_ = trimmed;
    refresh();
}

void CataloguePanelViewModel::selectCategory(qint64 id) {
    category_ = id < 0 ? std::nullopt : std::optional<std::int64_t>(id);
    refresh();
}

void CataloguePanelViewModel::setQuickCategory(const QString& key) {
    quickCategory_ = key;
    refresh();
}

void CataloguePanelViewModel::tapQuick(qint64 serviceId) {
    // Set before refresh() so that the new rows carry the highlight. It stays on this service
    // until another quick service is tapped, whether or not the add succeeds.
    highlightedQuick_ = serviceId;
    refresh();
    tapService(serviceId);
}

void CataloguePanelViewModel::tapService(qint64 serviceId) {
    if (!serviceList_->value())
        return;
    for (const auto& s : *serviceList_->value())
        if (s.id == serviceId) {
            catalogueAddInBackground(addService(s));
            return;
        }
}

void CataloguePanelViewModel::tapProduct(qint64 productId) {
    if (!productList_->value())
        return;
    for (const auto& p : *productList_->value())
        if (p.id == productId) {
            catalogueAddInBackground(addProduct(p));
            return;
        }
}

void CataloguePanelViewModel::sellGiftCard() {
    if (deps_.sellGiftCard)
        deps_.sellGiftCard();
}

// Asks in a fixed order: staff, open price, add-ons, then the cart. Closing the staff or price
// question cancels the add, while closing the add-on picker without a choice still adds the
// service alone. The service is held by value, so it stays the same through all the questions.
QCoro::Task<bool> CataloguePanelViewModel::addService(CatalogueService s) {
    if (!deps_.cart)
        co_return false;
    const std::weak_ptr<bool> alive = alive_;
    CartNotifier* cart = deps_.cart;
    std::optional<staff::StaffDto> staff;
    // Until the settings are read, or without a picker, the service goes in with no staff member
    // and no question.
    if (settings_->value() && settings_->value()->promptStaffOnServiceAdd && deps_.pickStaff) {
        const auto picked = co_await deps_.pickStaff(
            tr3(QStringLiteral("Staff for ") + s.name, s.name + QString::fromUtf8(" 的員工"),
                s.name + QString::fromUtf8(" 的员工")),
            s.categoryId);
        // The pick has two levels: an empty outer value means the picker was closed and ends the
        // add, while an empty inner value means "Any" and goes on with no staff member.
        if (!picked || alive.expired())
            co_return false;
        staff = *picked;
    }
    CartService line{s.id, s.name, s.price, s.priceType, s.categoryId};
    std::optional<Money> customPrice;
    // An open price has to come from the user. With no askPrice callback there is no price, and
    // the add ends without a line.
    if (s.priceType == QLatin1String("open")) {
        if (deps_.askPrice)
            customPrice = co_await deps_.askPrice(s.name);
        if (!customPrice || alive.expired())
            co_return false;
    }
    std::vector<AddOnService> offered;
    if (s.addOnAutoPrompt && deps_.addOns) {
        // Add-ons that cannot be read within 1.5 s count as none: the service goes in at once.
        const CartAddOns::Offer offer = co_await deps_.addOns->addOnsFor(s.id);
        offered = offer.addOns;
        if (alive.expired())
            co_return false;
    }
    std::vector<CartService> chosen;
    if (!offered.empty() && deps_.chooseAddOns) {
        chosen = co_await deps_.chooseAddOns(s.name, std::move(offered));
        if (alive.expired())
            co_return false;
    }
    bool added = false;
    // The add-on path comes first because it takes the custom price as an optional: an open-priced
    // service with two add-ons goes this way with its price. The other two branches serve a
    // service without add-ons.
    if (!chosen.empty())
        added = co_await cart->addServiceWithAddOns(line, chosen, staff, customPrice);
    else if (customPrice)
        added = co_await cart->addServiceWithCustomPrice(line, staff, *customPrice);
    else
        added = co_await cart->addService(line, staff);
    // The breadcrumbs follow the cart's yes, the service first and then one for each add-on.
    if (added && !alive.expired()) {
        itemAdded(QStringLiteral("Added service \"") + s.name + QStringLiteral("\" to the cart"));
        for (const auto& a : chosen)
            itemAdded(QStringLiteral("Added add-on \"") + a.name + QStringLiteral("\" to the cart"));
    }
    co_return added;
}

// Asks about stock first and about an open price second, so nobody enters a price for a unit that
// is then refused.
QCoro::Task<bool> CataloguePanelViewModel::addProduct(CatalogueProduct p) {
    if (!deps_.cart)
        co_return false;
    const std::weak_ptr<bool> alive = alive_;
    CartNotifier* cart = deps_.cart;
    int inSale = 0;
    for (const auto& line : cart->state()->items)
        if (line.product && line.product->id == p.id)
            ++inSale;
    // Cart lines of this product are compared with the stock before the new one is added. With a
    // stock of 3, two lines pass without a question, and at three lines the next unit asks. A
    // stock of 0 asks at the first tap.
    if (p.trackInventory && inSale >= p.stock) {
        bool go = false;
        // Without the callback the answer stays no, so a tracked product cannot go beyond its
        // stock unasked.
        if (deps_.confirmOversell)
            go = co_await deps_.confirmOversell(inSale, p.name, static_cast<int>(p.stock), true);
        if (!go || alive.expired())
            co_return false;
    }
    CartProduct line{p.id, p.name, p.price, p.priceType};
    if (p.priceType == QLatin1String("open")) {
        std::optional<Money> price;
        if (deps_.askPrice)
            price = co_await deps_.askPrice(p.name);
        if (!price || alive.expired())
            co_return false;
        // The entered price is passed beside the line, which keeps the catalogue's own price and
        // price type.
        const bool added = co_await cart->addProduct(line, *price);
        if (added && !alive.expired())
            itemAdded(QStringLiteral("Added product \"") + p.name + QStringLiteral("\" to the cart"));
        co_return added;
    }
    const bool added = co_await cart->addProduct(line);
    if (added && !alive.expired())
        itemAdded(QStringLiteral("Added product \"") + p.name + QStringLiteral("\" to the cart"));
    co_return added;
}

} // namespace glimmerpad::checkin
