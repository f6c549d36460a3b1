/*
 * Turns the shared category list into what the menu screen shows and carries the user's changes
 * back as writes. The list itself stays in the queries object and is looked up afresh on each
 * property read; the view model holds the filters, the reorder flag and, through orderSave_, the
 * order being edited. Changes to the list or the filters end in changed(), on which QML reads the
 * properties again. Dialogs and writes run as coroutines that can outlast the view model, so they
 * copy what they need before waiting and check the shared alive_ flag or a QPointer afterwards.
 */
#include "features/settings/presentation/menu_screen_view_model.h"

#include "core/utils/display_name.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/category_form_view_model.h"
#include "features/settings/presentation/category_writes.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

QString uiLanguageCode() {
    return activeLanguage() == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("zh");
}

// Zero has its own wording, and the singular exists in English alone: a count of 1 gives "1 item"
// there, while in Chinese it takes the same path as 5.
QString itemCountText(std::int64_t count) {
    if (count == 0)
        return tr3("No items yet", "尚無項目", "尚无项目");
    if (count == 1 && activeLanguage() == AppLanguage::English)
        return QStringLiteral("1 item");
    return QString::number(count) + tr3(" items", " 個項目", " 个项目");
}

// The place in the vector becomes the sort position, counted from 0: ids 7, 3, 9 give (7, 0), (3,
// 1), (9, 2).
std::vector<SortEntry> sortEntriesOf(const std::vector<qint64>& ids) {
    std::vector<SortEntry> entries;
    entries.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        entries.push_back(SortEntry{ids[i], static_cast<std::int64_t>(i)});
    return entries;
}

QVariantMap categoryFormProperties(CategoryFormViewModel* form) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(form));
    return properties;
}

} // namespace

MenuScreenViewModel::MenuScreenViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      orderSave_(
          [this](std::vector<qint64> order) {
              // The flag is copied out of the view model so that the check passed below can still
              // be asked once the view model is gone.
              const auto alive = alive_;
              return runCategoryReorder(deps_.services, sortEntriesOf(order), [alive] { return *alive; });
          },
          [this] {
              if (deps_.queries)
                  deps_.queries->allCategories().invalidate();
          }) {
    if (deps_.queries) {
        auto& read = deps_.queries->allCategories();
        // Connected before the watch is taken, so a change signalled while the watch starts is not
        // lost. The handle in watch_ is then held as long as the view model lives.
        connect(&read, &CatalogueReadBase::changed, this, &MenuScreenViewModel::listChanged);
        watch_ = read.watch();
    }
    // The texts are built in the active language on each read, so a language change needs no more
    // than the signal.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// Coroutines and write callbacks hold their own copies of this pointer; setting the shared value
// tells them not to touch the view model any more.
MenuScreenViewModel::~MenuScreenViewModel() {
    *alive_ = false;
}

// Null without queries or before a first value has arrived. The pointer leads into the query's own
// value, so copy what you need before a co_await, as a new read may replace it.
const std::vector<CategoryDto>* MenuScreenViewModel::list() const {
    if (!deps_.queries)
        return nullptr;
    const auto& value = deps_.queries->allCategories().value();
    return value ? &*value : nullptr;
}

const CategoryDto* MenuScreenViewModel::find(qint64 id) const {
    if (const auto* l = list())
        for (const auto& c : *l)
            if (c.id == id)
                return &c;
    return nullptr;
}

void MenuScreenViewModel::listChanged() {
    const auto* l = list();
    // In reorder mode the rows come from orderSave_, so a new list has to be passed on to it: the
    // active ids in list order, with a flag saying whether the read has finished.
    if (reorderMode_ && l) {
        std::vector<qint64> active;
        for (const auto& c : *l)
            if (c.isActive)
                active.push_back(c.id);
        orderSave_.follow(active, !deps_.queries->allCategories().loading());
    }
    emit changed();
}

QString MenuScreenViewModel::subtitle() const {
    const auto* l = list();
    if (!l)
        return tr3("Categories & Items", "類別與項目", "类别与项目");
    std::int64_t categories = 0;
    std::int64_t services = 0;
    std::int64_t products = 0;
    // Hidden categories count towards none of the totals. An active service category with 4 items,
    // an active product category with 3 and a hidden one with 5 give 2 categories, 4 services, 3
    // products.
    for (const auto& c : *l) {
        if (!c.isActive)
            continue;
        ++categories;
        (c.type == CategoryType::service ? services : products) += c.itemCount;
    }
    return tr3(QStringLiteral("%1 categories · %2 services · %3 products"), QStringLiteral("%1 個分類 · %2 項服務 · %3 項產品"),
               QStringLiteral("%1 个分类 · %2 项服务 · %3 项产品"))
        .arg(categories)
        .arg(services)
        .arg(products);
}

void MenuScreenViewModel::setTypeFilter(const QString& filter) {
    // Any value other than the two types becomes "all", so typeFilter_ holds one of three strings
    // and the comparisons elsewhere can rely on that.
    const QString next = filter == u"service" || filter == u"product" ? filter : QStringLiteral("all");
    if (next == typeFilter_)
        return;
    typeFilter_ = next;
    emit changed();
}

void MenuScreenViewModel::setQuery(const QString& text) {
    if (text == query_)
        return;
    query_ = text;
    emit changed();
}

void MenuScreenViewModel::setShowHidden(bool show) {
    if (show == showHidden_)
        return;
    showHidden_ = show;
    emit changed();
}

QString MenuScreenViewModel::displayName(const CategoryDto& c) const {
    std::optional<QString> alt;
    // An empty code counts as no second language, just like a missing one.
    if (deps_.altLocale)
        if (const auto code = deps_.altLocale(); code && !code->empty())
            alt = QString::fromStdString(*code);
    return utils::menuDisplayName(uiLanguageCode(), alt, c.name, c.nameAlt);
}

// Returns pointers into the query's list, to be used at once and not kept.
std::vector<const CategoryDto*> MenuScreenViewModel::filtered() const {
    std::vector<const CategoryDto*> out;
    const auto* l = list();
    if (!l)
        return out;
    // Reorder mode follows the screen's own order and passes over the filters. An id that the list
    // no longer contains is skipped.
    if (reorderMode_) {
        for (qint64 id : orderSave_.order())
            if (const CategoryDto* c = find(id))
                out.push_back(c);
        return out;
    }
    const QString q = query_.trimmed().toLower();
    for (const auto& c : *l) {
        if (!showHidden_ && !c.isActive)
            continue;
        if (typeFilter_ == u"service" && c.type != CategoryType::service)
            continue;
        if (typeFilter_ == u"product" && c.type != CategoryType::product)
            continue;
        // A match in either name is enough, ignoring case; a category without a second name is
        // compared as if that name were empty.
        if (!q.isEmpty() && !c.name.toLower().contains(q) && !c.nameAlt.value_or(QString()).toLower().contains(q))
            continue;
        out.push_back(&c);
    }
    return out;
}

// The order of the checks matters: a failed read shows "error" even if an earlier list is still
// held, and "loading" means no list and no failure.
QString MenuScreenViewModel::listState() const {
    if (deps_.queries && deps_.queries->allCategories().failed())
        return QStringLiteral("error");
    const auto* l = list();
    if (!l)
        return QStringLiteral("loading");
    if (l->empty())
        return QStringLiteral("empty");
    if (!filtered().empty())
        return QStringLiteral("rows");
    // Without search text, a type filter that leaves no rows reads as "empty". With the filter at
    // "all" the same result is "noMatch", for instance when each category is hidden and
    // showHidden_ is off.
    if (query_.trimmed().isEmpty() && typeFilter_ != u"all")
        return QStringLiteral("empty");
    return QStringLiteral("noMatch");
}

QString MenuScreenViewModel::emptyTitle() const {
    const auto* l = list();
    if (!l || l->empty() || typeFilter_ == u"all")
        return tr3("No categories yet", "尚無類別", "尚无类别");
    return typeFilter_ == u"service" ? tr3("No service categories yet", "尚無服務分類", "尚无服务分类")
                                     : tr3("No product categories yet", "尚無產品分類", "尚无产品分类");
}

QString MenuScreenViewModel::errorText() const {
    if (!deps_.queries || !deps_.queries->allCategories().failed())
        return QString();
    return errorTextForStaff(deps_.queries->allCategories().failure());
}

QVariantMap MenuScreenViewModel::rowOf(const CategoryDto& c) const {
    QVariantMap row;
    row.insert(QStringLiteral("id"), qint64(c.id));
    row.insert(QStringLiteral("name"), displayName(c));
    row.insert(QStringLiteral("type"), QString::fromLatin1(categoryTypeName(c.type)));
    row.insert(QStringLiteral("typeLabel"), c.type == CategoryType::service ? tr3("Service", "服務", "服务")
                                                                            : tr3("Product", "商品", "商品"));
    row.insert(QStringLiteral("countText"), itemCountText(c.itemCount));
    row.insert(QStringLiteral("active"), c.isActive);
    return row;
}

// Takes the half-open range [from, to), cut to the rows there are, so INT_MAX simply means the
// end. With 15 rows the leading part holds places 0 to 11 and the trailing part 12 to 14; "at"
// stays the place in the whole list.
QVariantList MenuScreenViewModel::placedRows(int from, int to) const {
    const QVariantList all = rows();
    QVariantList out;
    for (int i = std::max(0, from); i < std::min(to, int(all.size())); ++i)
        out << QVariantMap{{QStringLiteral("row"), all.at(i)}, {QStringLiteral("at"), i}};
    return out;
}

QVariantList MenuScreenViewModel::rows() const {
    QVariantList out;
    for (const CategoryDto* c : filtered())
        out.append(rowOf(*c));
    return out;
}

void MenuScreenViewModel::toggleReorder() {
    reorderMode_ = !reorderMode_;
    if (reorderMode_) {
        // The filters are cleared because a move works on places in the full active order, which a
        // filtered view would not show.
        typeFilter_ = QStringLiteral("all");
        query_.clear();
        showHidden_ = false;
        orderSave_.order().clear();
        // If the list has not arrived yet the order starts empty, and listChanged() passes the
        // active ids on when it does.
        if (const auto* l = list())
            for (const auto& c : *l)
                if (c.isActive)
                    orderSave_.order().push_back(c.id);
    }
    emit changed();
}

void MenuScreenViewModel::clearFilters() {
    typeFilter_ = QStringLiteral("all");
    query_.clear();
    emit changed();
}

void MenuScreenViewModel::moveRow(int from, int to) {
    // A move that orderSave_ turns down causes neither a signal nor a save.
    if (!reorderMode_ || !orderSave_.move(from, to))
        return;
    // Signalled before the save so the row appears in its new place without waiting for the reply.
    emit changed();
    orderSave_.save();
}

QString MenuScreenViewModel::itemsLocation(qint64 id) const {
    return QStringLiteral("/settings/menu/%1/items").arg(id);
}

void MenuScreenViewModel::create() {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without an awaiter. The other dialog actions below rely on this too.
    runCreate();
}

void MenuScreenViewModel::edit(qint64 id) {
    runEdit(id);
}

void MenuScreenViewModel::disable(qint64 id) {
    runSetActive(id, false);
}

void MenuScreenViewModel::enable(qint64 id) {
    runSetActive(id, true);
}

QCoro::Task<> MenuScreenViewModel::runCreate() {
    co_await openForm(std::nullopt);
}

QCoro::Task<> MenuScreenViewModel::runEdit(qint64 id) {
    const CategoryDto* c = find(id);
    if (!c)
        co_return;
    // Passes a copy, since the pointer from find() may not survive a list read while the dialog is
    // open.
    co_await openForm(*c);
}

QCoro::Task<> MenuScreenViewModel::openForm(std::optional<CategoryDto> editing) {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    // The type filter in force is offered to the form as its preset type; with "all" there is
    // none.
    std::optional<CategoryType> preset;
    if (typeFilter_ == u"service")
        preset = CategoryType::service;
    else if (typeFilter_ == u"product")
        preset = CategoryType::product;
    const ScreenServices s = deps_.services;
    const auto alive = alive_;
    // Both kind and id are read here because editing is moved into the form further down. An id of
    // 0 goes with a create.
    const CategoryWrite kind = editing ? CategoryWrite::update : CategoryWrite::create;
    const std::int64_t id = editing ? editing->id : 0;
    // Captures copies instead of this, so the form can still run its write if the view model has
    // gone.
    CategoryFormViewModel::Write write = [s, kind, id, alive](CategoryFormValues values) {
        return runCategoryWrite(s, kind, id, std::move(values), [alive] { return *alive; });
    };
    const std::string primary = deps_.primaryLocale ? deps_.primaryLocale() : std::string();
    const std::optional<std::string> alt = deps_.altLocale ? deps_.altLocale() : std::nullopt;
    auto* form = new CategoryFormViewModel(std::move(editing), preset, primary, alt, std::move(write), this);
    // The form is a child of the view model and is deleted with it, perhaps while the dialog is
    // open. The QPointer then turns null, and the code after the wait touches no member.
    const QPointer<CategoryFormViewModel> held = form;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/CategoryFormDialog.qml"));
    const QVariantMap properties = categoryFormProperties(form);
    co_await dialogs->showSettings(url, properties);
    if (held)
        held->deleteLater();
}

QCoro::Task<> MenuScreenViewModel::runSetActive(qint64 id, bool active) {
    const CategoryDto* found = find(id);
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!found || !dialogs)
        co_return;
    // Copied because the list may be read again while the confirmation is open.
    const CategoryDto c = *found;
    const auto alive = alive_;
    const QString title = active ? tr3("Enable Category", "啟用分類", "启用分类") : tr3("Disable Category", "停用分類", "停用分类");
    const QString message =
        active ? tr3(QStringLiteral("Enable \"%1\"?\nIt will appear on the menu again."),
                     QStringLiteral("確定要啟用「%1」？\n啟用後將重新出現在菜單上。"), QStringLiteral("确定要启用「%1」？\n启用后将重新出现在菜单上。"))
                     .arg(c.name)
               : tr3(QStringLiteral("Disable \"%1\"?\nIt will be hidden from the menu."),
                     QStringLiteral("確定要停用「%1」？\n停用後將從菜單上隱藏。"), QStringLiteral("确定要停用「%1」？\n停用后将从菜单上隐藏。"))
                     .arg(c.name);
    const QString confirm = active ? tr3("Enable", "啟用", "启用") : tr3("Disable", "停用", "停用");
    const QString icon = active ? QStringLiteral("check") : QStringLiteral("block");
    const bool confirmed = co_await dialogs->confirmSettings(title, message, confirm, QString(), !active, icon);
    // Cancelling and the screen having closed both end here, before deps_ is used again.
    if (!confirmed || !*alive)
        co_return;
    // The write carries the category's current name and type; what changes is expressed by the
    // kind.
    CategoryFormValues values;
    values.name = c.name;
    values.type = c.type;
    const CategoryWrite kind = active ? CategoryWrite::activate : CategoryWrite::deactivate;
    std::function<bool()> mounted = [alive] { return *alive; };
    co_await runCategoryWrite(deps_.services, kind, c.id, std::move(values), std::move(mounted));
}

} // namespace glimmerpad::settings
