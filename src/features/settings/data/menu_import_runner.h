#pragma once

#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/data/menu_scan.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::settings {

struct MenuImportResult {
    int created = 0;
};

// Turns the selected items of a reviewed scan into services, one request after another: each
// recognised category goes into the active category of the same name (trimmed, case ignored; of
// either kind) or a new service category, an item with variants becomes one service per variant
// ("Gel - Short"), and a service the category already has under that name is skipped. A refused
// service costs only its row (the first refusal of a run is reported); a failure to list or create a
// category ends the run with it. A caller never runs two at once.
class MenuImportRunner {
public:
    MenuImportRunner(CatalogueClient client, std::function<void(obs::ObsEventDraft)> report = {})
        : client_(std::move(client)), report_(std::move(report)) {}

    // Reads the items' choices, names and prices; changes nothing in `result`.
    QCoro::Task<MenuImportResult> importSelected(MenuScanResult result);

private:
    CatalogueClient client_;
    std::function<void(obs::ObsEventDraft)> report_;
};

} // namespace glimmerpad::settings
