#pragma once

// The menu screen's category writes: each runs guarded, so a refusal shows its words (a type change
// of a category with items, anything else the general text), reads nothing again and leaves the
// dialog that asked for it open; a write that went through reads the catalogue again.

#include "features/settings/data/catalogue_dtos.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/presentation/category_form_view_model.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// The words for a category refusal staff can act on; none for any other code.
std::optional<QString> categoryRefusalText(const std::optional<std::string>& code);

// The general text of a failed menu write.
QString menuWriteFailedText();

enum class CategoryWrite { create, update, activate, deactivate };

// One category write: create (the values' name, type and second-language name when given), update
// of `id` (the second-language name always sent, none clearing it), activate or deactivate of `id`.
// True when the primary took it; the catalogue is then read again and the menu's save feedback
// given (`mounted` false: nothing shown).
QCoro::Task<bool> runCategoryWrite(ScreenServices services, CategoryWrite kind, std::int64_t id, CategoryFormValues values,
                                   std::function<bool()> mounted);

// Saves the order of a list of categories (each id with its position from 0), guarded like the
// other writes; reads nothing again itself. True when the primary took it.
QCoro::Task<bool> runCategoryReorder(ScreenServices services, std::vector<SortEntry> entries, std::function<bool()> mounted);

// Saves the order of a category's services or products, guarded like the category writes.
QCoro::Task<bool> runItemReorder(ScreenServices services, bool products, std::vector<SortEntry> entries,
                                 std::function<bool()> mounted);

} // namespace glimmerpad::settings
