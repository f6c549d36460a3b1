/*
 * Creates services from the selected items of a menu scan. importSelected loads the categories
 * once, then for each scanned category with a selection finds or creates the target, reads its
 * services and sends a create for each row not yet there. Categories and services are both matched
 * through importKey, and both lookups grow during the run, so later rows see what earlier ones
 * added.
 */
#include "features/settings/data/menu_import_runner.h"

#include "core/observability/obs_event.h"

#include <map>
#include <set>

namespace glimmerpad::settings {

namespace {

// Used for comparing only: " Gel Polish " and "gel polish" match, while the trimmed name with its
// own capitals is what gets sent.
QString importKey(const QString& name) {
    return name.trimmed().toLower();
}

struct ImportRow {
    QString name;
    double price = 0;
};

// With variants the item's own price is ignored: "Gel" with Short at 30 and Long at 45 gives two
// rows, "Gel - Short" and "Gel - Long". An item with neither variants nor a price becomes one row
// at 0.
std::vector<ImportRow> importRowsOf(const ScannedItem& item) {
    std::vector<ImportRow> rows;
    const QString name = item.name.trimmed();
    if (item.variants.empty()) {
        rows.push_back(ImportRow{name, item.price.value_or(0.0)});
        return rows;
    }
    for (const ScannedVariant& v : item.variants)
        rows.push_back(ImportRow{name + QStringLiteral(" - ") + v.name.trimmed(), v.price});
    return rows;
}

} // namespace

QCoro::Task<MenuImportResult> MenuImportRunner::importSelected(MenuScanResult result) {
    CategoryRepository categories(client_);
    ServiceRepository services(client_);
    const std::vector<CategoryDto> existing = co_await categories.list();
    std::map<QString, std::int64_t> categoryIds;
    for (const CategoryDto& c : existing)
        categoryIds[importKey(c.name)] = c.id;
    MenuImportResult out;
    bool reported = false;
    for (const ScannedCategory& category : result.categories) {
        std::vector<std::shared_ptr<ScannedItem>> chosen;
        for (const auto& item : category.items)
            if (item->selected)
                chosen.push_back(item);
        // Skipping before the lookup keeps a category with nothing selected from being created.
        if (chosen.empty())
            continue;
        const QString key = importKey(category.name);
        std::int64_t categoryId = 0;
        if (const auto found = categoryIds.find(key); found != categoryIds.end()) {
            categoryId = found->second;
        } else {
            const QString name = category.name.trimmed();
            categoryId = co_await categories.create(name, CategoryType::service);
            // A second scanned category of the same name then reuses this id instead of creating a
            // duplicate.
            categoryIds[key] = categoryId;
        }
        const std::vector<ServiceDto> present = co_await services.fetchByCategory(categoryId);
        std::set<QString> names;
        for (const ServiceDto& s : present)
            names.insert(importKey(s.name));
        for (const auto& item : chosen)
            for (const ImportRow& row : importRowsOf(*item)) {
                const QString rowKey = importKey(row.name);
                if (names.count(rowKey) != 0)
                    continue;
                ServiceCreate in;
                in.name = row.name;
                // A price that fromDollars cannot convert falls back to a default Money; the row
                // is still sent.
                in.price = Money::fromDollars(row.price).value_or(Money());
                in.categoryId = categoryId;
                std::exception_ptr failure;
                try {
                    co_await services.create(std::move(in));
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!failure) {
                    ++out.created;
                    // Added only after success, so a repeated row is skipped once created, but a
                    // refused one is tried again if the scan lists it twice.
                    names.insert(rowKey);
                    continue;
                }
                if (!reported && report_) {
                    obs::ObsEventDraft draft;
                    draft.type = "error";
                    draft.severity = obs::ObsSeverity::warning;
                    draft.message = "menu import: service row rejected: " + obs::failureText(failure);
                    draft.context["reason"] = "menu_import_row_rejected";
                    draft.error = failure;
                    report_(std::move(draft));
                }
                reported = true;
            }
    }
    co_return out;
}

} // namespace glimmerpad::settings
