/*
 * Turns the catalogue reads into the state of one category's item screen and sends the screen's
 * actions back. The categories read decides between products and services; `rewatch` then holds a
 * watch on the one matching item read, whose changes arrive through `listChanged`. Rows, subtitle
 * and states are worked out anew at each getter call, so a change of state has to end in
 * `changed`. In reorder mode the rows follow `orderSave_` instead of the stored sort order.
 * `alive_` is shared with callbacks and coroutines that may outlast the object.
 */
#include "features/settings/presentation/category_items_view_model.h"

#include "core/utils/display_name.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/catalogue_service_row.h"
#include "features/settings/presentation/category_writes.h"
#include "features/settings/presentation/item_activation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/failure_text.h"

#include <algorithm>

namespace glimmerpad::settings {

namespace {

QString itemsUiLanguage() {
    // Any language but English gives "zh", with no split between the Traditional and Simplified
    // scripts.
    return activeLanguage() == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("zh");
}

// $45, $12.5, $12.25: whole dollars without decimals, any other price in its shortest form.
QString shortDollars(std::int64_t cents) {
    // The sign is taken off first, since / and % on a negative amount would put a minus into both
    // parts: -1250 becomes "-" and 1250, giving "-$12.5".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const std::int64_t c = cents < 0 ? -cents : cents;
    QString text = sign + QLatin1Char('$') + QString::number(c / 100);
    if (c % 100 == 0)
        return text;
    // A remainder in whole tens drops its last zero: 1250 leaves 50, which prints as "5" in
    // "$12.5".
    if (c % 10 == 0)
        return text + QLatin1Char('.') + QString::number((c % 100) / 10);
    // Padding to two digits keeps 1205 as "$12.05"; without it the 5 would read as fifty cents.
    return text + QStringLiteral(".%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

// Each id is paired with its index from 0, so the ids 7, 3 become the entries (7, 0) and (3, 1).
// The whole list is renumbered, whichever row moved.
std::vector<SortEntry> itemSortEntries(const std::vector<qint64>& ids) {
    std::vector<SortEntry> entries;
    entries.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        entries.push_back(SortEntry{ids[i], static_cast<std::int64_t>(i)});
    return entries;
}

// The bands meet without a gap: 6 and up is "inStock", 1 to 5 is "low", 0 and below is "out". Any
// other filter, "all" among them, lets every product pass.
bool passesStock(const QString& filter, std::int64_t stock) {
    if (filter == u"inStock")
        return stock > 5;
    if (filter == u"low")
        return stock >= 1 && stock <= 5;
    if (filter == u"out")
        return stock <= 0;
    return true;
}

// The toggle's label, icon and tone describe what a press will do, not the present state: an
// active product offers "Disable" with "eye-off". A product without a SKU gets an empty string.
QVariantMap productRow(const ProductDto& p, const QString& name) {
    const bool active = p.isActive;
    return {
        {"key", QString::number(p.id)},
        {"id", QVariant::fromValue<qlonglong>(p.id)},
        {"name", name},
        {"active", active},
        {"price", cataloguePriceText(p.price)},
        {"stock", QVariant::fromValue<qlonglong>(p.stock)},
        {"stockText", QStringLiteral("Stock: %1").arg(p.stock)},
        {"sku", p.sku.value_or(QString()).trimmed()},
        {"hiddenLabel", tr3("Hidden", "已隱藏", "已隐藏")},
        {"editLabel", tr3("Edit", "編輯", "编辑")},
        {"toggleLabel", active ? tr3("Disable", "停用", "停用") : tr3("Enable", "啟用", "启用")},
        {"toggleIcon", active ? QStringLiteral("eye-off") : QStringLiteral("eye")},
        {"toggleTone", active ? QStringLiteral("error") : QStringLiteral("primary")},
    };
}

// The parameters are taken by value because the coroutine suspends: its frame must own them once
// the caller's copies are gone. The repository is a local for the same reason and lives until its
// request has ended.
QCoro::Task<> sendItemActive(ScreenServices s, bool product, std::int64_t id, bool enable) {
    if (product) {
        ProductRepository repository(s.client);
        if (enable)
            co_await repository.activate(id);
        else
            co_await repository.deactivate(id);
        co_return;
    }
    ServiceRepository repository(s.client);
    if (enable)
        co_await repository.activate(id);
    else
        co_await repository.deactivate(id);
}

} // namespace

// Sorts its own copy by cents, so the caller's order is untouched. Prices of 8000, 3000 and 4550
// cents give "$30–$80"; equal prices give a single amount, and no prices an empty string.
QString servicePriceRangeText(std::vector<Money> prices) {
    if (prices.empty())
        return QString();
    std::sort(prices.begin(), prices.end(), [](const Money& a, const Money& b) { return a.cents() < b.cents(); });
    const std::int64_t low = prices.front().cents();
    const std::int64_t high = prices.back().cents();
    if (low == high)
        return shortDollars(low);
    return shortDollars(low) + QStringLiteral("–") + shortDollars(high);
}

CategoryItemsViewModel::CategoryItemsViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      orderSave_(
          [this](std::vector<qint64> order) {
              // The check holds its own copy of the flag, not `this`, so it can still be asked
              // after the view model has gone.
              const auto alive = alive_;
              return runItemReorder(deps_.services, isProduct(), itemSortEntries(order), [alive] { return *alive; });
          },
          [this] {
              // Only the reads without deactivated items are invalidated here, the kind that
              // `toggleReorder` switches to on entering reorder mode. The services read is not
              // split by category, so it takes no id.
              const QString id = QString::number(deps_.categoryId);
              if (isProduct())
                  deps_.queries->productsByCategory(id).invalidate();
              else
                  deps_.queries->activeServices().invalidate();
          }) {
    // Without queries nothing is watched and `body` stays at "loading".
    if (deps_.queries) {
        auto& read = deps_.queries->categories();
        // The category's type is known only once this read has a value, so the item read is chosen
        // here, before `changed` makes the bindings read the lists.
        connect(&read, &CatalogueReadBase::changed, this, [this] {
            rewatch();
            emit changed();
        });
        categoriesWatch_ = read.watch();
        // Covers a categories read that already holds its value and may not signal again.
        rewatch();
    }
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

CategoryItemsViewModel::~CategoryItemsViewModel() {
    *alive_ = false;
}

// Null stands for three cases: no queries, categories not loaded, or an id that is not in the
// list. The pointer leads into the read's own list, so it must not be kept across a suspension or
// a change of that read.
const CategoryDto* CategoryItemsViewModel::category() const {
    if (!deps_.queries)
        return nullptr;
    const auto& list = deps_.queries->categories().value();
    if (!list)
        return nullptr;
    for (const auto& c : *list)
        if (c.id == deps_.categoryId)
            return &c;
    return nullptr;
}

// An unknown category answers false, so callers fall into the service branch. Where the difference
// matters, `body` has to be asked first.
bool CategoryItemsViewModel::isProduct() const {
    const CategoryDto* c = category();
    return c && c->type == CategoryType::product;
}

// The read the body lists: the category's products, or the services, with or without the
// deactivated ones.
void CategoryItemsViewModel::rewatch() {
    const CategoryDto* c = category();
    if (!c || !deps_.queries) {
        return;
    }
    const QString id = QString::number(deps_.categoryId);
    // Kind, hidden flag and id form one key, such as "p/all/12" or "s/12". An unchanged key
    // returns early, so a change to the categories that leaves the kind alone doesn't renew the
    // watch.
    const QString key = (isProduct() ? QStringLiteral("p/") : QStringLiteral("s/")) + (showHidden_ ? "all/" : "") + id;
    if (key == watchedKey_)
        return;
    watchedKey_ = key;
    CatalogueReadBase* read = nullptr;
    if (isProduct())
        read = showHidden_ ? static_cast<CatalogueReadBase*>(&deps_.queries->allProductsByCategory(id))
                           : &deps_.queries->productsByCategory(id);
    else
        read = showHidden_ ? static_cast<CatalogueReadBase*>(&deps_.queries->allServices())
                           : &deps_.queries->activeServices();
    // All four candidates are disconnected, so the former read need not be remembered. A
    // connection left behind would call `listChanged` for a list no longer shown, or twice after
    // switching back.
    for (CatalogueReadBase* r : {static_cast<CatalogueReadBase*>(&deps_.queries->activeServices()),
                                 static_cast<CatalogueReadBase*>(&deps_.queries->allServices()),
                                 static_cast<CatalogueReadBase*>(&deps_.queries->productsByCategory(id)),
                                 static_cast<CatalogueReadBase*>(&deps_.queries->allProductsByCategory(id))})
        disconnect(r, &CatalogueReadBase::changed, this, &CategoryItemsViewModel::listChanged);
    // Connected before the watch is taken, so a change signalled while the watch starts is not
    // missed.
    connect(read, &CatalogueReadBase::changed, this, &CategoryItemsViewModel::listChanged);
    // The new watch is taken before the assignment lets go of the old one.
    itemsWatch_ = read->watch();
}

// Returns the services of all categories; `categoryServices` narrows them. Null means nothing has
// loaded, unlike an empty list, and `listState` needs that difference.
const std::vector<models::ServiceDto>* CategoryItemsViewModel::services() const {
    if (!deps_.queries)
        return nullptr;
    const auto& v = showHidden_ ? deps_.queries->allServices().value() : deps_.queries->activeServices().value();
    return v ? &*v : nullptr;
}

const std::vector<ProductDto>* CategoryItemsViewModel::products() const {
    if (!deps_.queries)
        return nullptr;
    const QString id = QString::number(deps_.categoryId);
    const auto& v = showHidden_ ? deps_.queries->allProductsByCategory(id).value()
                                : deps_.queries->productsByCategory(id).value();
    return v ? &*v : nullptr;
}

bool CategoryItemsViewModel::itemsFailed() const {
    if (!deps_.queries)
        return false;
    const QString id = QString::number(deps_.categoryId);
    if (isProduct())
        return (showHidden_ ? deps_.queries->allProductsByCategory(id) : deps_.queries->productsByCategory(id)).failed();
    return (showHidden_ ? deps_.queries->allServices() : deps_.queries->activeServices()).failed();
}

// Needs queries to be set. `errorText` calls it only when `listState` is "error", which can't
// happen without them.
std::exception_ptr CategoryItemsViewModel::itemsFailure() const {
    const QString id = QString::number(deps_.categoryId);
    if (isProduct())
        return (showHidden_ ? deps_.queries->allProductsByCategory(id) : deps_.queries->productsByCategory(id)).failure();
    return (showHidden_ ? deps_.queries->allServices() : deps_.queries->activeServices()).failure();
}

void CategoryItemsViewModel::listChanged() {
    if (reorderMode_) {
        const std::vector<qint64> active = activeIds();
        // `activeIds` is empty both for an unloaded read and for a category without active items.
        // The flag tells `follow` which it is, so a reload doesn't pass for an emptied category.
        const bool loading = isProduct() ? products() == nullptr : services() == nullptr;
        orderSave_.follow(active, !loading);
    }
    emit changed();
}

QString CategoryItemsViewModel::body() const {
    if (!deps_.queries)
        return QStringLiteral("loading");
    auto& read = deps_.queries->categories();
    // The value is tested before the failure: categories that are still held stay on screen when a
    // later read fails.
    if (!read.value())
        return read.failed() ? QStringLiteral("error") : QStringLiteral("loading");
    const CategoryDto* c = category();
    if (!c)
        return QStringLiteral("notFound");
    return c->type == CategoryType::product ? QStringLiteral("product") : QStringLiteral("service");
}

QString CategoryItemsViewModel::displayName(const QString& name, const std::optional<QString>& alt) const {
    std::optional<QString> second;
    // A missing callback, no code and an empty code all leave the second language unset.
    if (deps_.altLocale)
        if (const auto code = deps_.altLocale(); code && !code->empty())
            second = QString::fromStdString(*code);
    return utils::menuDisplayName(itemsUiLanguage(), second, name, alt);
}

QString CategoryItemsViewModel::title() const {
    const CategoryDto* c = category();
    return c ? displayName(c->name, c->nameAlt) : QString();
}

// The pointers lead into the read's list and hold only until that read changes. The active test is
// repeated here even though the read was chosen by the same flag.
std::vector<const models::ServiceDto*> CategoryItemsViewModel::categoryServices() const {
    std::vector<const models::ServiceDto*> out;
    if (const auto* l = services())
        for (const auto& s : *l)
            if (s.categoryId == deps_.categoryId && (showHidden_ || s.isActive))
                out.push_back(&s);
    // The stable sort keeps items with an equal sort order in the order the read gave them, so
    // rows don't swap places between calls.
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

std::vector<const ProductDto*> CategoryItemsViewModel::categoryProducts() const {
    std::vector<const ProductDto*> out;
    // No category test is needed, since this read is already asked for by category.
    if (const auto* l = products())
        for (const auto& p : *l)
            if (showHidden_ || p.isActive)
                out.push_back(&p);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

// Deactivated items are left out even while they are shown, so only active ones are given a place
// in the saved order.
std::vector<qint64> CategoryItemsViewModel::activeIds() const {
    std::vector<qint64> ids;
    if (isProduct()) {
        for (const ProductDto* p : categoryProducts())
            if (p->isActive)
                ids.push_back(p->id);
    } else {
        for (const models::ServiceDto* s : categoryServices())
            if (s->isActive)
                ids.push_back(s->id);
    }
    return ids;
}

std::vector<const models::ServiceDto*> CategoryItemsViewModel::shownServices() const {
    const auto all = categoryServices();
    std::vector<const models::ServiceDto*> out;
    // Rows follow the order being edited, and search is ignored. An id no longer in the list is
    // skipped: order 9, 4, 6 without item 4 shows 9, 6.
    if (reorderMode_) {
        for (qint64 id : orderSave_.order())
            for (auto* s : all)
                if (s->id == id)
                    out.push_back(s);
        return out;
    }
    // Blanks around the query and letter case don't count, so " Gel " finds "gel polish"; a query
    // of blanks alone matches everything.
    const QString q = query_.trimmed().toLower();
    for (auto* s : all)
        if (q.isEmpty() || s->name.toLower().contains(q) || s->nameAlt.value_or(QString()).toLower().contains(q))
            out.push_back(s);
    return out;
}

std::vector<const ProductDto*> CategoryItemsViewModel::shownProducts() const {
    const auto all = categoryProducts();
    std::vector<const ProductDto*> out;
    if (reorderMode_) {
        for (qint64 id : orderSave_.order())
            for (auto* p : all)
                if (p->id == id)
                    out.push_back(p);
        return out;
    }
    const QString q = query_.trimmed().toLower();
    for (auto* p : all) {
        if (!passesStock(stockFilter_, p->stock))
            continue;
        // A product drops out only when the query is in neither name nor in the SKU.
        if (!q.isEmpty() && !p->name.toLower().contains(q) && !p->nameAlt.value_or(QString()).toLower().contains(q) &&
            !p->sku.value_or(QString()).toLower().contains(q))
            continue;
        out.push_back(p);
    }
    return out;
}

// Counts and prices cover active items only, so showing deactivated ones leaves the subtitle as it
// was. With none active, or nothing loaded, it is just the word for the type.
QString CategoryItemsViewModel::subtitle() const {
    if (isProduct()) {
        std::int64_t count = 0;
        std::int64_t inStock = 0;
        for (const ProductDto* p : categoryProducts())
            if (p->isActive) {
                ++count;
                inStock += p->stock > 0 ? 1 : 0;
            }
        if (count == 0)
            return tr3("Product", "商品", "商品");
        if (activeLanguage() == AppLanguage::English)
            return (count == 1 ? QStringLiteral("1 product") : QStringLiteral("%1 products").arg(count)) +
                   QStringLiteral(" · %1 in stock").arg(inStock);
        // English has returned above, where it needs its own singular, so its slot here stays
        // empty.
        return tr3(QString(), QStringLiteral("%1 項產品 · %2 項有庫存"), QStringLiteral("%1 项产品 · %2 项有库存"))
            .arg(count)
            .arg(inStock);
    }
    std::vector<Money> prices;
    for (const models::ServiceDto* s : categoryServices())
        if (s->isActive)
            prices.push_back(s->price);
    if (prices.empty())
        return tr3("Service", "服務", "服务");
    const auto count = static_cast<qint64>(prices.size());
    const QString range = servicePriceRangeText(prices);
    if (activeLanguage() == AppLanguage::English)
        return (count == 1 ? QStringLiteral("1 service") : QStringLiteral("%1 services").arg(count)) +
               QStringLiteral(" · ") + range;
    return tr3(QString(), QStringLiteral("%1 項服務 · %2"), QStringLiteral("%1 项服务 · %2")).arg(count).arg(range);
}

void CategoryItemsViewModel::setQuery(const QString& text) {
    if (text == query_)
        return;
    query_ = text;
    emit changed();
}

void CategoryItemsViewModel::setShowHidden(bool show) {
    if (show == showHidden_)
        return;
    showHidden_ = show;
    // The read for the new flag must be watched before `changed` makes the getters use it.
    rewatch();
    emit changed();
}

void CategoryItemsViewModel::setStockFilter(const QString& filter) {
    // Anything unknown becomes "all", so the field holds one of the four documented values.
    const QString next = filter == u"inStock" || filter == u"low" || filter == u"out" ? filter : QStringLiteral("all");
    if (next == stockFilter_)
        return;
    stockFilter_ = next;
    emit changed();
}

QString CategoryItemsViewModel::listState() const {
    if (const QString b = body(); b != u"service" && b != u"product")
        return QStringLiteral("none");
    if (itemsFailed() && (isProduct() ? !products() : !services()))
        return QStringLiteral("error");
    if (isProduct() ? !products() : !services())
        return itemsFailed() ? QStringLiteral("error") : QStringLiteral("loading");
    // "empty" is judged before search and stock filter, "noMatch" after them, so the screen can
    // tell a category without items from a search that finds none.
    if (isProduct() ? categoryProducts().empty() : categoryServices().empty())
        return QStringLiteral("empty");
    if (isProduct() ? shownProducts().empty() : shownServices().empty())
        return QStringLiteral("noMatch");
    return QStringLiteral("rows");
}

QString CategoryItemsViewModel::errorText() const {
    // The body comes first: when the categories fail, `listState` is "none" and the item read has
    // nothing to report.
    if (body() == u"error")
        return errorTextForStaff(deps_.queries->categories().failure());
    if (listState() == u"error")
        return errorTextForStaff(itemsFailure());
    return QString();
}

QVariantList CategoryItemsViewModel::rows() const {
    QVariantList out;
    if (isProduct()) {
        for (const ProductDto* p : shownProducts())
            out.append(productRow(*p, displayName(p->name, p->nameAlt)));
        return out;
    }
    const bool commission = deps_.commissionMode && deps_.commissionMode() == "service_rate";
    for (const models::ServiceDto* s : shownServices())
        out.append(catalogueServiceRow(*s, displayName(s->name, s->nameAlt), commission));
    return out;
}

void CategoryItemsViewModel::toggleReorder() {
    reorderMode_ = !reorderMode_;
    if (reorderMode_) {
        // Search and stock filter are emptied on the way in and not restored on the way out.
        query_.clear();
        stockFilter_ = QStringLiteral("all");
        if (showHidden_) {
            showHidden_ = false;
            rewatch();
        }
        // Taken after the hidden flag has changed, because `activeIds` reads the list that flag
        // selects. If that read has not loaded, the order starts empty and `listChanged` passes
        // the ids on later.
        orderSave_.order() = activeIds();
    }
    emit changed();
}

void CategoryItemsViewModel::clearFilters() {
    query_.clear();
    stockFilter_ = QStringLiteral("all");
    emit changed();
}

void CategoryItemsViewModel::moveRow(int from, int to) {
    if (!reorderMode_ || !orderSave_.move(from, to))
        return;
    // The row moves on screen before the save starts, without waiting for the reply.
    emit changed();
    orderSave_.save();
}

void CategoryItemsViewModel::create() {
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // Code that needs to know the end awaits `runCreate` instead.
    runCreate();
}

void CategoryItemsViewModel::edit(qint64 id) {
    runEdit(id);
}

void CategoryItemsViewModel::toggleActive(qint64 id) {
    runToggleActive(id);
}

QCoro::Task<> CategoryItemsViewModel::runCreate() {
    const auto alive = alive_;
    const std::int64_t categoryId = deps_.categoryId;
    if (isProduct()) {
        if (!deps_.openProductForm)
            co_return;
        ProductFormRequest request;
        request.categoryId = categoryId;
        co_await deps_.openProductForm(std::move(request), this);
        co_return;
    }
    if (!deps_.openServiceForm)
        co_return;
    // An empty optional asks the form for a new service, as a request without a product does
    // above.
    std::optional<models::ServiceDto> none;
    co_await deps_.openServiceForm(std::move(none), categoryId, this);
}

QCoro::Task<> CategoryItemsViewModel::runEdit(qint64 id) {
    const std::int64_t categoryId = deps_.categoryId;
    if (isProduct()) {
        if (!deps_.openProductForm)
            co_return;
        // The search covers the listed items, so a deactivated one is found only while those are
        // shown. An unknown id opens nothing.
        for (const ProductDto* p : categoryProducts())
            if (p->id == id) {
                ProductFormRequest request;
                // Copied because `p` points into the read's list, which may be replaced while the
                // form is open.
                request.product = *p;
                request.categoryId = categoryId;
                co_await deps_.openProductForm(std::move(request), this);
                co_return;
            }
        co_return;
    }
    if (!deps_.openServiceForm)
        co_return;
    std::optional<models::ServiceDto> service;
    for (const models::ServiceDto* s : categoryServices())
        if (s->id == id)
            service = *s;
    if (!service)
        co_return;
    co_await deps_.openServiceForm(std::move(service), categoryId, this);
}

QCoro::Task<> CategoryItemsViewModel::runToggleActive(qint64 id) {
    // This copy keeps the flag itself in existence while the confirmation and the request run,
    // even if the view model is destroyed meanwhile.
    const auto alive = alive_;
    const ScreenServices s = deps_.services;
    std::function<bool()> mounted = [alive] { return *alive; };
    if (isProduct()) {
        for (const ProductDto* p : categoryProducts())
            if (p->id == id) {
                // The direction is fixed at the press, so a list that changes during the
                // confirmation can't turn a disable into an enable.
                const bool enable = !p->isActive;
                const QString name = displayName(p->name, p->nameAlt);
                // Captures plain copies, neither `this` nor `p`, since it runs after the
                // confirmation, when both may be gone.
                std::function<QCoro::Task<>()> action = [s, id, enable] { return sendItemActive(s, true, id, enable); };
                co_await confirmAndSetItemActive(s, enable, std::move(action), name, MenuItemKind::product, mounted);
                // Leaving at once matters: after the wait the remaining pointers of this loop may
                // no longer be valid.
                co_return;
            }
        co_return;
    }
    // Same steps as for a product: direction and name are taken before the wait, and the loop is
    // left right after it.
    for (const models::ServiceDto* sv : categoryServices())
        if (sv->id == id) {
            const bool enable = !sv->isActive;
            const QString name = displayName(sv->name, sv->nameAlt);
            std::function<QCoro::Task<>()> action = [s, id, enable] { return sendItemActive(s, false, id, enable); };
            co_await confirmAndSetItemActive(s, enable, std::move(action), name, MenuItemKind::service, mounted);
            co_return;
        }
}

} // namespace glimmerpad::settings
