/*
 * Sends category writes and the reorders of categories, products and services as guarded
 * mutations. Each runner has `categoryMutation` set up the reason, context and texts, adds the
 * repository call as `mutation` and awaits `runGuardedMutation`, whose result becomes its own
 * answer. Only `runCategoryWrite` goes on to show save feedback here.
 */
#include "features/settings/presentation/category_writes.h"

#include "features/settings/presentation/settings_form_frame.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/catalogue_repositories.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/save_feedback.h"

namespace glimmerpad::settings {

// No code, or any code but "type_locked", gives none: there is no special text for it.
std::optional<QString> categoryRefusalText(const std::optional<std::string>& code) {
    if (code == "type_locked")
        return tr3("This category already has items, so its type can't be changed.", "此類別已有項目，無法變更類型。",
                   "此类别已有项目，无法变更类型。");
    return std::nullopt;
}

QString menuWriteFailedText() {
    return tr3("Something went wrong. Please try again.", "發生錯誤，請再試一次。", "发生错误，请再试一次。");
}

namespace {

const char* categoryWriteReason(CategoryWrite kind) {
    switch (kind) {
    case CategoryWrite::create:
        return "category_create";
    case CategoryWrite::update:
        return "category_update";
    case CategoryWrite::activate:
        return "category_activate";
    case CategoryWrite::deactivate:
        return "category_deactivate";
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new kind is left out above.
    return "category_write";
}

// Outside the coroutine: GCC 12 mishandles braced initialisers in a coroutine frame.
nlohmann::ordered_json categoryWriteContext(std::int64_t id) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["screen"] = "settings";
    // The reorders pass 0 because they concern no single category, and the context then carries no
    // id.
    if (id != 0)
        context["categoryId"] = id;
    return context;
}

// None becomes an explicit null rather than a field left out.
FieldUpdate<QString> nameAltUpdate(const std::optional<QString>& nameAlt) {
    return nameAlt ? FieldUpdate<QString>::to(*nameAlt) : FieldUpdate<QString>::null();
}

// Takes everything by value, so the frame still owns it while the request is suspended. Activate
// and deactivate use only the id and ignore `values`.
QCoro::Task<> sendCategoryWrite(ScreenServices s, CategoryWrite kind, std::int64_t id, CategoryFormValues values) {
    CategoryRepository repository(s.client);
    switch (kind) {
    case CategoryWrite::create:
        co_await repository.create(values.name, values.type, values.nameAlt);
        break;
    case CategoryWrite::update: {
        // The second-language name is always sent: none clears it.
        const FieldUpdate<QString> nameAlt = nameAltUpdate(values.nameAlt);
        co_await repository.update(id, values.name, nameAlt, values.type);
        break;
    }
    case CategoryWrite::activate:
        co_await repository.activate(id);
        break;
    case CategoryWrite::deactivate:
        co_await repository.deactivate(id);
        break;
    }
}

// The refusal text is looked up by code when a write fails; the general failure text is handed
// over beside it.
GuardedMutation categoryMutation(const ScreenServices& s, const char* reason, std::int64_t id,
                                 std::function<bool()> mounted) {
    GuardedMutation m = settingsWrite(s, reason, menuWriteFailedText(), categoryWriteContext(id), std::move(mounted));
    m.messageFor = [](const std::optional<std::string>& code) { return categoryRefusalText(code); };
    return m;
}

QCoro::Task<> sendCategoryReorder(ScreenServices s, std::vector<SortEntry> entries) {
    CategoryRepository repository(s.client);
    co_await repository.reorder(std::move(entries));
}

QCoro::Task<> sendItemReorder(ScreenServices s, bool products, std::vector<SortEntry> entries) {
    // The temporary repository lives until the whole co_await expression has ended, so it outlasts
    // its request.
    if (products)
        co_await ProductRepository(s.client).reorder(std::move(entries));
    else
        co_await ServiceRepository(s.client).reorder(std::move(entries));
}

} // namespace

QCoro::Task<bool> runItemReorder(ScreenServices services, bool products, std::vector<SortEntry> entries,
                                 std::function<bool()> mounted) {
    const ScreenServices s = services;
    GuardedMutation m = categoryMutation(s, products ? "product_reorder" : "service_reorder", 0, std::move(mounted));
    // The entries are copied into each call, not moved out, so the function can be called again
    // with the full list.
    m.mutation = [s, products, entries]() { return sendItemReorder(s, products, entries); };
    const bool ok = co_await runGuardedMutation(std::move(m));
    co_return ok;
}

QCoro::Task<bool> runCategoryReorder(ScreenServices services, std::vector<SortEntry> entries, std::function<bool()> mounted) {
    const ScreenServices s = services;
    GuardedMutation m = categoryMutation(s, "category_reorder", 0, std::move(mounted));
    m.mutation = [s, entries]() { return sendCategoryReorder(s, entries); };
    const bool ok = co_await runGuardedMutation(std::move(m));
    co_return ok;
}

QCoro::Task<bool> runCategoryWrite(ScreenServices services, CategoryWrite kind, std::int64_t id, CategoryFormValues values,
                                   std::function<bool()> mounted) {
    const ScreenServices s = services;
    // A guarded pointer, taken before the wait: it turns null if the toast is destroyed while the
    // write runs.
    const QPointer<AppToast> toast = services.toast;
    // `mounted` is copied here, not moved as in the reorders, because it is asked again after the
    // write.
    GuardedMutation m = categoryMutation(s, categoryWriteReason(kind), id, mounted);
    m.mutation = [s, kind, id, values]() { return sendCategoryWrite(s, kind, id, values); };
    const bool ok = co_await runGuardedMutation(std::move(m));
    if (!ok)
        co_return false;
    // The primary names the catalogue on its reply: the lists read again.
    if (!mounted || mounted())
        showCloudSaveFeedback(toast, CloudSaveScope::menu, values.type == CategoryType::service);
    // A write that went through answers true even when the screen has gone and no feedback was
    // shown.
    co_return true;
}

} // namespace glimmerpad::settings
