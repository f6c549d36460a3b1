/*
 * Holds the state of the walk-in check-in screen: the customer, the picked services with their
 * staff and packages, the category filter and the running submit. Queries load the lists, and the
 * getters turn them into rows for the view. A service or package edit copies the selection,
 * changes it, logs the difference and ends in selectionEdited(), which updates the package panel
 * and chips and emits changed(). Coroutines hold a weak alive_ and test it after waiting, before
 * they change the selection, since the screen may be gone. Submitting sends a copy of the
 * selection through submitter_, which keeps the retry key.
 */
#include "features/check_in/presentation/walk_in_check_in_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "features/check_in/data/checkin_package_staging.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customer_packages.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include <algorithm>

namespace glimmerpad::checkin {

namespace {

QString wholeDollars(const Money& m) {
    return utils::formatCents(m.cents(), true);
}

} // namespace

// `checkIn` is dereferenced in the initialiser list, so it must be set. The list also relies on
// deps_ being declared before submitter_, because members are initialised in declaration order.
WalkInCheckInViewModel::WalkInCheckInViewModel(std::shared_ptr<const ScreenServices> services, Deps deps,
                                               QObject* parent)
    : QObject(parent), services_(std::move(services)), deps_(std::move(deps)),
      submitter_(*deps_.checkIn, deps_.newKey ? deps_.newKey : [] { return std::string(); }),
      customerList_(new QueryOf<std::vector<models::CustomerDto>>(QStringLiteral("checkinCustomers"), this)),
      serviceList_(new QueryOf<std::vector<CatalogueService>>(QStringLiteral("pickableServices"), this)),
      staffList_(new QueryOf<std::vector<staff::StaffDto>>(QStringLiteral("checkinStaff"), this)),
      history_(new QueryOf<models::CustomerSpendSummaryDto>(QStringLiteral("checkinHistory"), this)),
      packagePanel_(new CustomerRedeemablePackagesPanelModel(this)) {
    // The loader is optional; without it packageChipFor() hands out no chips either.
    if (deps_.packages)
        packagePanel_->setLoader(deps_.packages);
    packagePanel_->onSelect = [this](const models::CustomerPackageDto& card) { packageCardTapped(card); };
    connect(packagePanel_, &CustomerPackagesSource::changed, this, &WalkInCheckInViewModel::changed);
    connect(history_, &Query::changed, this, &WalkInCheckInViewModel::changed);
    auto repo = deps_.repository;
    // search_ is read when the fetch runs, so setSearch() only has to store the text and reload.
    customerList_->setFetch([repo, this] { return repo->searchCustomers(search_); });
    serviceList_->setFetch([repo]() {
        // The repository is passed as a parameter instead of being captured. A coroutine lambda's
        // captures live in the lambda object, which is gone after the first wait, while parameters
        // are copied into the coroutine frame.
        return [](std::decay_t<decltype(repo)> repo) -> QCoro::Task<std::vector<CatalogueService>> {
            // Pickable: active services of active service categories.
            const auto services = co_await repo->activeServices();
            const auto categories = co_await repo->categories();
            std::set<std::int64_t> active;
            for (const auto& c : categories)
                if (c.type == QLatin1String("service") && c.isActive)
                    active.insert(c.id);
            // The filter only skips entries, so services keep the order activeServices() returned.
            // That order also decides the order of the category tabs.
            std::vector<CatalogueService> out;
            for (const auto& s : services)
                if (active.count(s.categoryId))
                    out.push_back(s);
            co_return out;
        }(repo);
    });
    staffList_->setFetch([repo] { return repo->activeStaff(); });
    using data::DataDomain;
    // The history query has no fetch yet; changeCustomer() gives it one when a real customer is
    // chosen.
    history_->watch(*services_, {DataDomain::tickets});
    customerList_->watch(*services_, {DataDomain::membership});
    serviceList_->watch(*services_, {DataDomain::catalogue});
    staffList_->watch(*services_, {DataDomain::staff});
    for (Query* q : std::initializer_list<Query*>{customerList_, serviceList_, staffList_})
        connect(q, &Query::changed, this, &WalkInCheckInViewModel::changed);
    // Connected before the first reload below, so that the result of that load cannot be missed.
    connect(customerList_, &Query::settled, this, [this] {
        // The customer the screen was opened for is selected once, without the alerts of a tap.
        if (!deps_.initialCustomer || !customerList_->value())
            return;
        // If the loaded list does not hold this customer, the id stays set and the next settled
        // load looks again.
        for (const auto& c : *customerList_->value())
            if (c.id == *deps_.initialCustomer) {
                selected_ = c.id;
                deps_.initialCustomer.reset();
                emit changed();
                return;
            }
    });
    services_->onLanguageChange(this, [this] { emit changed(); });
    customerList_->reload();
    serviceList_->reload();
    staffList_->reload();
}

// The value is tested before the failure, so rows that are still held are shown even when the
// query reports a failed load.
int WalkInCheckInViewModel::customerState() const {
    if (!customerList_->value())
        return customerList_->failed() ? Failed : Loading;
    return customerList_->value()->empty() ? Empty : Rows;
}

QString WalkInCheckInViewModel::customerError() const {
    return tr3("Load failed: ", "載入失敗：", "载入失败：") + customerList_->errorText();
}

// With nobody selected, selected_ is empty and equals no id, so no row is marked. The guest's -1
// is handled by heading(), not by a row here.
QVariantList WalkInCheckInViewModel::customers() const {
    QVariantList out;
    if (!customerList_->value())
        return out;
    for (const auto& c : *customerList_->value())
        out.push_back(QVariantMap{{QStringLiteral("id"), QVariant::fromValue(c.id)},
                                  {QStringLiteral("name"), c.name},
                                  {QStringLiteral("initials"), utils::initialsOf(c.name)},
                                  {QStringLiteral("phone"), utils::formatPhone(c.phone.value_or(QString()))},
                                  {QStringLiteral("selected"), selected_ == c.id},
                                  {QStringLiteral("allergy"), !c.allergyNotes.isEmpty()},
                                  {QStringLiteral("blacklisted"), c.isBlacklisted}});
    return out;
}

QString WalkInCheckInViewModel::heading() const {
    // The name appears only until the first service is picked. A customer who is not in the list
    // now loaded has no name to show, so the plain heading is used.
    if (selection_.picked.empty()) {
        QString name;
        if (selected_ == kWalkInGuest)
            name = tr3("Walk-in Guest", "現場顧客", "现场顾客");
        else if (selected_ && customerList_->value())
            for (const auto& c : *customerList_->value())
                if (c.id == *selected_)
                    name = c.name;
        if (!name.isEmpty())
            return tr3("Select services for ", "為以下客人選擇服務：", "为以下客人选择服务：") + name;
    }
    return tr3("Select Services", "選擇服務", "选择服务");
}

QVariantList WalkInCheckInViewModel::categories() const {
    // "all" is the internal name that category_ is compared with, and it stays the same in every
    // language; only the label is translated.
    QVariantList out{QVariantMap{{QStringLiteral("name"), QStringLiteral("all")},
                                 {QStringLiteral("label"), tr3("All", "全部", "全部")},
                                 {QStringLiteral("selected"), category_ == QLatin1String("all")}}};
    // Each name is listed once, where it first appears among the services. Services without a
    // category name can be reached only under "all".
    QStringList seen;
    if (serviceList_->value())
        for (const auto& s : *serviceList_->value())
            if (!s.categoryName.isEmpty() && !seen.contains(s.categoryName)) {
                seen << s.categoryName;
                out.push_back(QVariantMap{{QStringLiteral("name"), s.categoryName},
                                          {QStringLiteral("label"), s.categoryName},
                                          {QStringLiteral("selected"), category_ == s.categoryName}});
            }
    return out;
}

// The price is the catalogue's even when a package is staged for the service; the separate
// "staged" flag tells the view about the package.
QVariantList WalkInCheckInViewModel::services() const {
    QVariantList out;
    if (!serviceList_->value())
        return out;
    for (const auto& s : *serviceList_->value()) {
        if (category_ != QLatin1String("all") && s.categoryName != category_)
            continue;
        const bool on = std::find(selection_.picked.begin(), selection_.picked.end(), s.id) != selection_.picked.end();
        out.push_back(QVariantMap{{QStringLiteral("id"), QVariant::fromValue(s.id)},
                                  {QStringLiteral("name"), s.name},
                                  {QStringLiteral("price"), wholeDollars(s.price)},
                                  {QStringLiteral("selected"), on},
                                  {QStringLiteral("staged"), selection_.packageByService.count(s.id) > 0}});
    }
    return out;
}

// Rows follow the order of picking, while the submitted services follow the catalogue. A picked id
// that the loaded list does not hold gets no row but stays in the selection.
QVariantList WalkInCheckInViewModel::selectedRows() const {
    QVariantList out;
    for (const auto id : selection_.picked) {
        if (!serviceList_->value())
            break;
        for (const auto& s : *serviceList_->value())
            if (s.id == id) {
                const auto staff = selection_.staffByService.find(id);
                // A package id of -1 means none. The staff text is "Any" when nobody is assigned,
                // and blank when somebody is assigned but the name is not known.
                out.push_back(QVariantMap{
                    {QStringLiteral("serviceId"), QVariant::fromValue(id)},
                    {QStringLiteral("name"), s.name},
                    {QStringLiteral("price"), wholeDollars(s.price)},
                    {QStringLiteral("categoryId"), QVariant::fromValue(s.categoryId)},
                    {QStringLiteral("packageId"),
                     QVariant::fromValue(selection_.packageByService.count(id) ? selection_.packageByService.at(id)
                                                                               : std::int64_t(-1))},
                    {QStringLiteral("staff"), staff == selection_.staffByService.end() ? tr3("Any", "任意", "任意")
                                              : staffNames_.count(id)                  ? staffNames_.at(id)
                                                                                       : QString()}});
            }
    }
    return out;
}

// The total adds up catalogue prices whether or not a package is staged. Picks of $30 and $45 show
// $75 even if a package is set on the second.
QString WalkInCheckInViewModel::ctaText() const {
    Money total;
    for (const auto& s : catalogue())
        if (std::find(selection_.picked.begin(), selection_.picked.end(), s.id) != selection_.picked.end())
            total = total + s.price;
    return tr3("Add to Waiting · ", "加入等候 · ", "加入等候 · ") + QString::number(selectedCount()) +
           QStringLiteral("  ·  ") + wholeDollars(total);
}

// Copies the loaded services into the data layer's own type, which the staging and submit code
// take. The result is empty until the list has loaded.
std::vector<WalkInService> WalkInCheckInViewModel::catalogue() const {
    std::vector<WalkInService> out;
    if (serviceList_->value())
        for (const auto& s : *serviceList_->value())
            out.push_back({s.id, s.name, s.price, s.categoryId, s.categoryName, s.estimatedMinutes});
    return out;
}

void WalkInCheckInViewModel::toast(const QString& text, bool error) const {
    if (!services_->toast)
        return;
    if (error)
        services_->toast->error(text);
    else
        services_->toast->success(text);
}

// The one place that switches customer after a tap, a search or an added customer. Passing the
// current value does nothing, so the picks are not cleared by choosing the same customer again.
void WalkInCheckInViewModel::changeCustomer(std::optional<std::int64_t> value) {
    if (value == selected_)
        return;
    const bool hadCustomer = selected_ && *selected_ >= 1;
    selected_ = value;
    // Leaving a real customer empties the picks, staff and packages, because the packages belong
    // to that customer. Picks made with nobody or the guest selected are kept: choosing customer
    // 42 first keeps them, and going on from 42 to 43 clears them.
    if (hadCustomer)
        selection_ = WalkInSelection{};
    selection_.customerId = selected_;
    selectedCard_.reset();
    // The guest and no selection both become -1, which the panel and chips take as no customer.
    const qint64 real = selected_ && *selected_ >= 1 ? *selected_ : -1;
    packagePanel_->setCustomerId(real);
    for (auto& [service, chip] : chips_)
        chip->setCustomerId(real);
    if (real >= 1 && deps_.spendSummary) {
        auto load = deps_.spendSummary;
        // The loader and the id are captured by value, so a later reload still asks for the
        // customer it was set up for.
        history_->setFetch([load, real] { return load(real); });
        history_->reload();
    } else {
        // A guest has no history to load, so the fetch is cleared and historyState() reports none.
        history_->setFetch({});
    }
    // Runs last, so the panel and chips have the new customer before they get the staged counts,
    // and changed() goes out once the new state is complete.
    selectionEdited();
}

void WalkInCheckInViewModel::userAction(const std::string& action, std::optional<std::int64_t> value) const {
    if (!deps_.userAction)
        return;
    try {
        deps_.userAction(action, value);
    } catch (...) {
        // A breadcrumb never stops the desk.
    }
}

// The step is taken by value because the customer id may be filled in here. An id the step already
// carries is kept, and the guest's -1 is never written as a customer.
void WalkInCheckInViewModel::logStep(WalkInStep step) const {
    if (!deps_.step)
        return;
    try {
        if (!step.customerId && step.liveCustomerFallback && selected_ && *selected_ >= 1)
            step.customerId = selected_;
        deps_.step(step);
    } catch (...) {
        // The step log never stops the desk.
    }
}

// The lookups capture this object and read its current lists, so use them straight away and do not
// store them.
WalkInStepNames WalkInCheckInViewModel::stepNames() const {
    WalkInStepNames names;
    names.service = [this](std::int64_t id) -> std::optional<QString> {
        if (serviceList_->value())
            for (const auto& s : *serviceList_->value())
                if (s.id == id)
                    return s.name;
        return std::nullopt;
    };
    names.package = [this](std::int64_t id) -> std::optional<QString> {
        // Package names come from the panel, which holds the packages of a real customer only.
        if (!selected_ || *selected_ < 1)
            return std::nullopt;
        for (const auto& p : packagePanel_->packages())
            if (p.id == id)
                return p.name;
        return std::nullopt;
    };
    return names;
}

// Call this after the edit: selection_ must already be the new state and `before` the copy taken
// earlier. An edit that changed no pick or package logs nothing.
void WalkInCheckInViewModel::logSelectionSteps(const WalkInSelection& before) const {
    for (auto& step : walkInSelectionSteps(before, selection_, stepNames()))
        logStep(std::move(step));
}

std::optional<QString> WalkInCheckInViewModel::customerName(std::int64_t customerId) const {
    if (customerList_->value())
        for (const auto& c : *customerList_->value())
            if (c.id == customerId)
                return c.name;
    return std::nullopt;
}

// The common end of selection edits: it drops stale staff names, passes the staged packages on and
// then tells the view. Skipping it after a package edit would leave the panel and the other chips
// with old counts.
void WalkInCheckInViewModel::selectionEdited() {
    // A name is kept only while its service still has staff assigned. erase() returns the next
    // entry, which keeps the loop valid while it removes.
    for (auto it = staffNames_.begin(); it != staffNames_.end();)
        it = selection_.staffByService.count(it->first) ? std::next(it) : staffNames_.erase(it);
    models::StagedSessions staged;
    for (const auto& [package, count] : stagedCounts(selection_))
        staged[package] = static_cast<int>(count);
    packagePanel_->setStaged(staged);
    packagePanel_->setSelectedPackageId(selectedCard_ ? selectedCard_->id : -1);
    // Every chip gets the same counts, since services can share a package, but each gets its own
    // service's package id, or -1 for none.
    for (auto& [service, chip] : chips_) {
        chip->setStaged(staged);
        const auto found = selection_.packageByService.find(service);
        chip->setSelectedPackageId(found == selection_.packageByService.end() ? -1 : found->second);
    }
    emit changed();
}

// emplace() keeps the first name found for a category id, and later services of that category do
// not replace it.
std::map<std::int64_t, QString> WalkInCheckInViewModel::serviceCategoryNames() const {
    std::map<std::int64_t, QString> out;
    if (serviceList_->value())
        for (const auto& s : *serviceList_->value())
            if (!s.categoryName.isEmpty())
                out.emplace(s.categoryId, s.categoryName);
    return out;
}

void WalkInCheckInViewModel::packageCardTapped(const models::CustomerPackageDto& card) {
    // Copied first, because the staging call below is handed selection_ itself and can edit it in
    // place.
    const WalkInSelection before = selection_;
    const auto services = catalogue();
    const auto categories = serviceCategoryNames();
    const std::optional<QString> category =
        onPackageCardSelected(selection_, selectedCard_, PackageStagingContext{services, categories}, card);
    // The staging code may name a category to show; without one the current filter stays.
    if (category)
        category_ = *category;
    logSelectionSteps(before);
    selectionEdited();
}

std::optional<std::int64_t> WalkInCheckInViewModel::selectedPackageCard() const {
    return selectedCard_ ? std::optional<std::int64_t>(selectedCard_->id) : std::nullopt;
}

CustomerRedeemablePackagesPanelModel* WalkInCheckInViewModel::packagePanel() const {
    return packagePanel_;
}

// Chips are made when a row first asks for one, then kept per service and reused. The loader is
// tested before the map is touched, so that no null entry is left for the loops over chips_, which
// dereference each one.
QObject* WalkInCheckInViewModel::packageChipFor(qint64 serviceId) {
    if (!deps_.packages)
        return nullptr;
    // A reference into the map: indexing inserts a null pointer for a new service, and the
    // assignment below fills that entry.
    auto& chip = chips_[serviceId];
    if (!chip) {
        chip = new PackageRedeemChipModel(this);
        chip->setLoader(deps_.packages);
        chip->setServiceId(serviceId);
        // The category is set only while the chip is being made. A service without a positive
        // category id gets -1, and one that is not in the loaded list leaves the chip's category
        // untouched.
        for (const auto& s : catalogue())
            if (s.id == serviceId)
                chip->setCategoryId(s.categoryId > 0 ? s.categoryId : -1);
        connect(chip, &PackageRedeemChipModel::selectionChanged, this,
                [this, serviceId](qint64 packageId) { setPackageFromChip(serviceId, packageId); });
        chip->setCustomerId(selected_ && *selected_ >= 1 ? *selected_ : -1);
        // Only the new chip learns the selection: the rows that ask for it are being made, and a
        // change of theirs now would make them again.
        models::StagedSessions staged;
        for (const auto& [package, count] : stagedCounts(selection_))
            staged[package] = static_cast<int>(count);
        chip->setStaged(staged);
        const auto found = selection_.packageByService.find(serviceId);
        chip->setSelectedPackageId(found == selection_.packageByService.end() ? -1 : found->second);
    }
    return chip;
}

void WalkInCheckInViewModel::setPackageFromChip(std::int64_t serviceId, qint64 packageId) {
    // A negative id is the chip's "no package".
    const auto current = selection_.packageByService.find(serviceId);
    // With no package set, any negative id is no change. With package 5 set, 5 is no change, 7 is
    // a swap and -1 is a removal. The test also ends the round trip if a chip reports back the id
    // that selectionEdited() has just given it.
    const bool unchanged =
        current == selection_.packageByService.end() ? packageId < 0 : packageId >= 0 && packageId == current->second;
    if (unchanged)
        return;
    const std::optional<std::int64_t> wanted = packageId >= 0 ? std::optional<std::int64_t>(packageId) : std::nullopt;
    const WalkInSelection before = selection_;
    setPackageForService(selection_, serviceId, wanted);
    logSelectionSteps(before);
    selectionEdited();
}

// Only adds: pressing a frequent service that is already picked leaves it in place, and no id is
// added twice. No package is staged for it here.
void WalkInCheckInViewModel::addFrequentService(qint64 serviceId) {
    if (std::find(selection_.picked.begin(), selection_.picked.end(), serviceId) != selection_.picked.end())
        return;
    const WalkInSelection before = selection_;
    selection_.picked.push_back(serviceId);
    logSelectionSteps(before);
    selectionEdited();
}

std::optional<CheckinHistoryContent> WalkInCheckInViewModel::historyContent() const {
    if (!history_->value())
        return std::nullopt;
    QMap<QString, std::int64_t> ids;
    // History is matched to services by name, and the first one wins. If ids 3 and 9 share a name,
    // that name leads to 3.
    for (const auto& s : catalogue())
        if (!ids.contains(s.name))
            ids.insert(s.name, s.id);
    return checkinHistoryContent(*history_->value(), ids, [](const std::optional<QString>& payer) {
        // A payer made only of spaces counts as missing and is shown as a guest.
        if (!payer || payer->trimmed().isEmpty())
            return tr3("Guest", "訪客", "访客");
        return tr3(QStringLiteral("Paid by ") + *payer, QString::fromUtf8("由 ") + *payer + QString::fromUtf8(" 付款"),
                   QString::fromUtf8("由 ") + *payer + QString::fromUtf8(" 付款"));
    }, activeLanguage());
}

// The guest and a missing loader give the none state, which keeps the view from waiting for a load
// that will not come. Held data is shown ahead of a failure.
int WalkInCheckInViewModel::historyState() const {
    if (!selected_ || *selected_ < 1 || !deps_.spendSummary)
        return HistoryNone;
    if (history_->value())
        return HistoryReady;
    return history_->failed() ? HistoryFailed : HistoryLoading;
}

QVariantList WalkInCheckInViewModel::historyVisits() const {
    QVariantList out;
    if (const auto content = historyContent())
        for (const auto& v : content->visits)
            out.push_back(QVariantMap{{QStringLiteral("headline"), v.headline},
                                      {QStringLiteral("staff"), v.staff},
                                      {QStringLiteral("amount"), v.amount}});
    return out;
}

// A frequent service without a matching id is still listed, with -1 in place of the id.
QVariantList WalkInCheckInViewModel::historyFrequent() const {
    QVariantList out;
    if (const auto content = historyContent())
        for (const auto& f : content->frequentServices)
            out.push_back(QVariantMap{{QStringLiteral("name"), f.name},
                                      {QStringLiteral("serviceId"), QVariant::fromValue(f.serviceId.value_or(-1))}});
    return out;
}

QStringList WalkInCheckInViewModel::historyStaff() const {
    const auto content = historyContent();
    return content ? content->preferredStaff : QStringList();
}

// New search text drops a real customer, and their picks with them through changeCustomer(); a
// guest stays selected. The text must be stored before the reload, because the fetch reads it.
void WalkInCheckInViewModel::setSearch(const QString& text) {
    if (text == search_)
        return;
    search_ = text;
    if (selected_ && *selected_ >= 1)
        changeCustomer(std::nullopt);
    customerList_->reload();
    emit changed();
}

// Tapping the selected customer again clears the choice at once. Only a new choice goes through
// the risk and alert checks.
void WalkInCheckInViewModel::tapCustomer(qint64 customerId) {
    if (selected_ == customerId) {
        changeCustomer(std::nullopt);
        return;
    }
    runSelectCustomer(customerId);
}

// Asks about risk first, then runs the customer's alerts, and changes the selection only after
// both. Stopping at either one leaves the earlier customer and picks as they were.
QCoro::Task<> WalkInCheckInViewModel::runSelectCustomer(std::int64_t customerId) {
    const std::weak_ptr<bool> alive = alive_;
    userAction("select_customer", customerId);
    bool proceed = true;
    // A customer with many recent no-shows or late cancellations is confirmed first.
    bool appointmentsOn = true;
    try {
        const auto settingsResult = co_await deps_.repository->settings();
        appointmentsOn = settingsResult.appointmentsEnabled;
        if (alive.expired())
            co_return;
        // Risk is about missed and late-cancelled appointments, so it is not fetched when
        // appointments are turned off.
        if (appointmentsOn) {
            const network::CustomerRisk risk = co_await deps_.repository->customerRisk(customerId);
            if (alive.expired())
                co_return;
            if (risk.level == network::RiskLevel::high && services_->dialogs) {
                QVariantMap properties{{QStringLiteral("noShows"), static_cast<int>(risk.noShowCount)},
                                       {QStringLiteral("lateCancels"), static_cast<int>(risk.lateCancelCount)}};
                const QVariant answer = co_await services_->dialogs->showAt(
                    QUrl(QStringLiteral("qrc:/Glimmerpad/features/check_in/presentation/RiskWarningDialog.qml")), properties);
                // Closing the dialog without an answer counts as a refusal.
                if (alive.expired() || !answer.isValid() || !answer.toBool())
                    co_return;
            }
        }
    } catch (...) {
        // A failure to read the settings or the risk is filed as a warning and the flow goes on,
        // so a lost connection does not keep the desk from choosing the customer.
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "checkin: customer risk fetch failed";
        draft.context["reason"] = "customer_risk_fetch";
        draft.context["screen"] = "checkin";
        draft.error = std::current_exception();
        services_->file(std::move(draft));
    }
    if (alive.expired())
        co_return;
    // `proceed` stays true when there are no alert dialogs or they fail; only an alert chain that
    // returns false stops the selection.
    try {
        if (deps_.customerDialogs)
            proceed = co_await runCustomerAlertChain(customerId, deps_.customerDialogs->alertPorts());
    } catch (...) {
        // The alerts could not be read: the desk still takes the customer.
    }
    if (alive.expired() || !proceed)
        co_return;
    // Read here and not at the tap, because the selection can change during the waits above. If
    // the customer is already selected by now, changeCustomer() does nothing and no step is
    // logged.
    const auto previous = selected_;
    changeCustomer(customerId);
    if (selected_ != previous)
        logStep(walkInCustomerSelectedStep(customerId, customerName(customerId).value_or(QString())));
}

// A guest has no record to check, so the selection changes at once without risk or alerts.
void WalkInCheckInViewModel::chooseWalkIn() {
    userAction("select_walkin");
    changeCustomer(kWalkInGuest);
}

void WalkInCheckInViewModel::addCustomer() {
    runAddCustomer();
}

QCoro::Task<> WalkInCheckInViewModel::runAddCustomer() {
    const std::weak_ptr<bool> alive = alive_;
    userAction("tap_add_customer");
    if (!deps_.customerDialogs || !services_->dialogs)
        co_return;
    try {
        auto* dialog = deps_.customerDialogs->newAddCustomerDialog();
        QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(dialog)}};
        const QVariant answer = co_await services_->dialogs->showAt(customerDialogUrl("AddCustomerDialog.qml"), properties);
        // The dialog's view-model must last until showAt() has returned, because the open dialog
        // uses it as its "vm" property.
        dialog->deleteLater();
        std::optional<AddedCustomer> added;
        // An invalid or empty answer means nobody was added, and `added` stays empty.
        if (answer.isValid() && !answer.toMap().isEmpty())
            added = AddedCustomer{answer.toMap().value(QStringLiteral("customerId")).toLongLong(),
                                  answer.toMap().value(QStringLiteral("existing")).toBool()};
        // An existing customer found by phone gets the alerts a tap on their row would show.
        const std::optional<std::int64_t> id = co_await customerAfterAdd(added, deps_.customerDialogs->alertPorts());
        if (alive.expired() || !id)
            co_return;
        // The list is reloaded so that the new customer gets a row. The selection goes by id and
        // does not wait for it; the heading shows the name once the list holds it.
        customerList_->reload();
        changeCustomer(*id);
        toast(tr3("Customer added", "客戶已新增", "客户已新增"), false);
    } catch (...) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "checkin: add customer failed";
        draft.context["reason"] = "checkin_add_customer";
        draft.context["screen"] = "checkin";
        draft.error = std::current_exception();
        services_->file(std::move(draft));
        if (!alive.expired())
            toast(tr3("Couldn't add the customer. Please try again.", "無法新增顧客，請再試一次。",
                      "无法新增顾客，请再试一次。"),
                  true);
    }
}

// Only the view is filtered: picks from other categories stay selected and are still submitted.
void WalkInCheckInViewModel::setCategory(const QString& name) {
    category_ = name;
    emit changed();
}

void WalkInCheckInViewModel::toggleService(qint64 serviceId) {
    userAction("toggle_service", serviceId);
    // The tap handler receives the selection and the selected card to edit, so this copy is what
    // the logged steps are compared with.
    const WalkInSelection before = selection_;
    const auto services = catalogue();
    const auto categories = serviceCategoryNames();
    onServiceChipTapped(selection_, selectedCard_, PackageStagingContext{services, categories}, serviceId);
    logSelectionSteps(before);
    selectionEdited();
}

void WalkInCheckInViewModel::pickStaffFor(qint64 serviceId) {
    if (!deps_.pickStaff)
        return;
    const std::weak_ptr<bool> alive = alive_;
    // The lambda captures nothing and gets the view-model, id and alive token as parameters. These
    // stay in the coroutine frame while the picker is open, whereas captures would be lost with
    // the temporary lambda.
    [](WalkInCheckInViewModel* self, std::int64_t id, std::weak_ptr<bool> alive) -> QCoro::Task<> {
        QString name;
        for (const auto& s : self->catalogue())
            if (s.id == id)
                name = s.name;
        // Taken before the picker opens, both to show the present choice and to tell afterwards
        // whether it changed.
        const auto current = self->selection_.staffByService.count(id)
                                 ? std::optional<std::int64_t>(self->selection_.staffByService.at(id))
                                 : std::nullopt;
        std::optional<std::int64_t> picked;
        try {
            picked = co_await self->deps_.pickStaff(
                tr3(QStringLiteral("Staff for ") + name, name + QString::fromUtf8(" 的員工"),
                    name + QString::fromUtf8(" 的员工")),
                current);
        } catch (...) {
            // A picker that fails leaves the assignment as it was.
            co_return;
        }
        if (alive.expired())
            co_return;
        self->userAction("set_service_staff");
        // Picking the same person again, or none when none was set, changes nothing and logs no
        // step.
        if (picked == current)
            co_return;
        std::optional<QString> staffName;
        if (picked && self->staffList_->value())
            for (const auto& s : *self->staffList_->value())
                if (s.id == *picked)
                    staffName = s.name;
        if (picked) {
            self->selection_.staffByService[id] = *picked;
            if (self->staffList_->value())
                for (const auto& s : *self->staffList_->value())
                    if (s.id == *picked)
                        self->staffNames_[id] = s.name;
        } else {
            // Picking none clears the assignment and the name together, so the row reads "Any"
            // again.
            self->selection_.staffByService.erase(id);
            self->staffNames_.erase(id);
        }
        self->logStep(walkInStaffStep(id, picked, staffName, self->stepNames()));
        // Packages are not touched by a staff change, so the view is told directly without going
        // through selectionEdited().
        emit self->changed();
    }(this, serviceId, alive);
}

void WalkInCheckInViewModel::submit() {
    runSubmit();
}

QCoro::Task<> WalkInCheckInViewModel::runSubmit() {
    userAction("add_to_waiting");
    // Needs at least one service. The flag turns away a second press while the first is still
    // waiting for its answer.
    if (selection_.picked.empty() || submitting_)
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    submitting_ = true;
    emit changed();
    // selected_ decides who the ticket is for. The customer preselected by the constructor is set
    // only there, so it has to be copied into the selection before sending.
    selection_.customerId = selected_;
    // The picks can be edited during the wait. This copy keeps the request, and the step logged
    // after it, about what was really sent.
    const WalkInSelection sent = selection_;
    // Counted from the lines built for the request instead of the raw picks, and before the wait,
    // while the catalogue is the one being sent.
    const auto sentServices = static_cast<std::int64_t>(walkInServiceSelections(catalogue(), sent).size());
    const WalkInResult result = co_await submitter_.submit(catalogue(), sent);
    if (alive.expired())
        co_return;
    // Cleared whatever the outcome, so the button works again for a retry.
    submitting_ = false;
    emit changed();
    switch (result.outcome) {
    case WalkInOutcome::created:
        if (result.ticket) {
            // The guest's -1 becomes none, so that the step reads as a walk-in guest and no name
            // is looked up.
            const std::optional<std::int64_t> who =
                sent.customerId && *sent.customerId >= 1 ? sent.customerId : std::nullopt;
            logStep(walkInWaitingListStep(who, who ? customerName(*who) : std::nullopt, result.ticket->id, sentServices));
        }
        // The ticket exists even though a service was not started, so this is only a notice and
        // the move to the dashboard still follows.
        if (result.ticket && result.ticket->autoStartSkipped > 0)
            toast(tr3("Ticket created, but the service hasn't started — assign a technician to start it.",
                      "訂單已建立，但服務還沒開始——要指定技師才能開始。",
                      "订单已建立，但服务还没开始——要指定技师才能开始。"),
                  true);
        // The tab is set before the move, so that it is already in place when the dashboard opens.
        if (deps_.pendingQueueTab)
            *deps_.pendingQueueTab = QStringLiteral("waiting");
        if (deps_.go)
            deps_.go(QStringLiteral("/dashboard"), {});
        break;
    // The screen and its picks stay as they are, because the key is kept only while the selection
    // is unchanged.
    case WalkInOutcome::outcomeUnknown:
        // The primary may hold the ticket already: pressing again sends the same request, which the
        // primary answers with that ticket instead of opening a second one.
        toast(tr3("No answer from the main device — the ticket may already be saved. Press again to confirm; "
                  "it won't be added twice.",
                  "主機未回應 — 工單可能已建立。請再按一次確認，不會重複加入。",
                  "主机未回应 — 工单可能已建立。请再按一次确认，不会重复加入。"),
              true);
        break;
    // The error goes to the event log and the desk sees a general message. The picks are kept, so
    // staff can press again without choosing everything anew.
    case WalkInOutcome::failed: {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "checkin: create ticket failed";
        draft.context["reason"] = "checkin_create_ticket";
        draft.context["screen"] = "checkin";
        draft.error = result.error;
        services_->file(std::move(draft));
        toast(tr3("Couldn't create the ticket. Please try again.", "無法建立訂單，請再試一次。",
                  "无法建立订单，请再试一次。"),
              true);
        break;
    }
    }
}

} // namespace glimmerpad::checkin
