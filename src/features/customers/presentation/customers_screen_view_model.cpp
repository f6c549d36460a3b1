/*
 * Drives the customer directory page: it loads the directory, keeps the search, tab, sort and
 * filters, and turns them into the rows and maps the page shows. A query's change or a view change
 * leads to rebuild, which sorts, filters and pages pointers into the directory_ snapshot, and then
 * to notify, which refreshes the derived models and emits changed. Dialogs, exports and package
 * steps run beside this as coroutines; they copy what they need before a wait and check the shared
 * alive_ flag before touching members after it.
 */
#include "features/customers/presentation/customers_screen_view_model.h"

#include "core/utils/date_time_text.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/customers/data/tier_ladder.h"
#include "features/customers/presentation/customer_archive_dialog_view_model.h"
#include "features/customers/presentation/customer_note_dialog_view_model.h"
#include "features/customers/presentation/customers_export_view_model.h"
#include "features/customers/presentation/customers_filter_view_model.h"
#include "features/customers/presentation/customers_screen_support.h"
#include "features/customers/presentation/membership_benefits.h"
#include "features/customers/presentation/membership_card.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "features/customers/presentation/customer_packages_tab.h"
#include "features/customers/presentation/package_adjust_sheet_view_model.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"
#include "features/customers/presentation/package_void_dialog_view_model.h"
#include "core/network/client/money_failure.h"
#include "features/customers/presentation/package_usage_dialog_view_model.h"
#include "core/network/http/api_error.h"

#include "core/models/data_domain.h"
#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace glimmerpad::customers {

namespace {

// Fixed to US English so that counts look the same in each language of the app: 1234567 becomes
// 1,234,567.
QString grouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// sortOptions pairs entry i with CustomerSort(i), so this order has to follow the enum's, and a
// new sort needs an entry here, a label below, and the bounds in sortOptions and setSort.
const char* const kSortNames[] = {"lastVisitNewest", "lastVisitOldest", "spendHigh", "spendLow", "nameAz"};

QString sortOptionLabel(CustomerSort sort) {
    switch (sort) {
    case CustomerSort::lastVisitNewest:
        return tr3("Last Visit — Newest", "上次到店 — 最近", "上次到店 — 最近");
    case CustomerSort::lastVisitOldest:
        return tr3("Last Visit — Oldest", "上次到店 — 最久", "上次到店 — 最久");
    case CustomerSort::spendHigh:
        return tr3("Total Spend — High to Low", "累計消費 — 由高到低", "累计消费 — 由高到低");
    case CustomerSort::spendLow:
        return tr3("Total Spend — Low to High", "累計消費 — 由低到高", "累计消费 — 由低到高");
    case CustomerSort::nameAz:
        return tr3("Name — A to Z", "姓名 — A 到 Z", "姓名 — A 到 Z");
    }
    return {};
}

// The activity log's dialog: its view-model and the customer as the detail shows them.
QVariantMap activityDialogProperties(QObject* vm, QVariantMap customer) {
    // The customer goes in as a copied map, so the dialog's header keeps what was shown when it
    // opened even if the directory reloads behind it.
    QVariantMap properties = customersDialogProperties(vm);
    properties.insert(QStringLiteral("customer"), customer);
    return properties;
}

QString noteTypeLabel(const QString& type) {
    if (type == u"allergy")
        return tr3("Allergy", "過敏", "过敏");
    if (type == u"blacklist")
        return tr3("Blacklist", "黑名單", "黑名单");
    if (type == u"preference")
        return tr3("Preference", "偏好", "偏好");
    // A type not named above, the empty one included, is shown as a general note.
    return tr3("General", "一般", "一般");
}

} // namespace

// Throws on each kind of failure and returns only once the file stands under its final name;
// exportNow turns the exception into a report and a toast. The blank check comes first because
// QDir reads an empty path as the current directory, which does exist.
void saveExportToFolder(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    if (folder.trimmed().isEmpty() || !QDir(folder).exists())
        throw std::runtime_error("export folder does not exist");
    // Written beside the earlier export and put in its place only once whole: a failed write
    // leaves the earlier file as it was.
    QSaveFile file(QDir(folder).filePath(fileName));
    // With the fallback on, QSaveFile would write straight into the target when it cannot create
    // its temporary file in that folder, and a failed write could then damage the earlier export.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot open the export for writing");
    // write returns the number of bytes taken, or -1 on an error, so one comparison catches both a
    // short write and a failed one.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw std::runtime_error("cannot write the export");
    }
    // The rename over the earlier export happens here, so a failure up to this point shows only in
    // commit's result and must not be ignored.
    if (!file.commit())
        throw std::runtime_error("cannot save the export");
}

// Connects the queries and helpers first and starts the store settings and the directory at the
// end. Tiers, notes and packages get their first reload later, from setDetailTab, watchNotes and
// ensurePackages. The queries, models and helpers made here are children of this object and are
// deleted with it.
CustomersScreenViewModel::CustomersScreenViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      directoryQuery_(new QueryOf<std::vector<CustomerMembershipDto>>(QStringLiteral("customerDirectory"), this)),
      notesQuery_(new QueryOf<std::vector<CustomerNoteDto>>(QStringLiteral("customerNotes"), this)),
      pageRows_(new CustomerRowsModel(this)), pages_(new PagedList(kCustomerPageSize, this)),
      masterRows_(new CustomerRowsModel(this)),
      visits_(new CustomerVisitsViewModel(services_, this)),
      activity_(new CustomerActivityViewModel(services_, this)),
      profileEdit_(new CustomerProfileViewModel(services_, this)),
      detailHead_(new CustomerDetailHead(this)),
      tiersQuery_(new QueryOf<std::vector<models::MembershipTierDto>>(QStringLiteral("membershipTiers"), this)),
      settingsQuery_(new QueryOf<CustomerStoreSettings>(QStringLiteral("customerStoreSettings"), this)),
      packagesQuery_(new QueryOf<std::vector<CustomerPackageDto>>(QStringLiteral("customerPackages"), this)) {
    // The fetches capture this copy and not the view-model, so a read still running when the page
    // closes does not reach into a destroyed object.
    const ScreenServices s = services_;
    directoryQuery_->setFetch([s]() {
        // The services go in as a parameter, not as a capture: a coroutine copies its parameters
        // into its frame, while the captures belong to this temporary lambda, which is gone once
        // the return statement ends and before the awaited read comes back.
        return [](std::decay_t<decltype(s)> s) -> QCoro::Task<std::vector<CustomerMembershipDto>> {
            CustomerMembershipRepository repository(s.requireClient());
            co_return co_await repository.fetchAll();
        }(s);
    });
    // Directory rows carry the next appointment as well as the membership data, so a change in
    // either domain makes them stale.
    directoryQuery_->watch(services_, {models::DataDomain::membership, models::DataDomain::appointments});
    notesQuery_->watch(services_, {models::DataDomain::membership});
    connect(directoryQuery_, &Query::changed, this, [this] {
        const auto& value = directoryQuery_->value();
        // The snapshot is replaced only by a ready value. During a refresh or after a failed one
        // the earlier directory_ stays, and the page keeps its rows.
        if (value && directoryQuery_->ready()) {
            // A new shared snapshot, never an edit of the old one: rows are passed around as
            // pointers into it, and a holder such as exportNow keeps the old one alive while it
            // still reads them.
            directory_ = std::make_shared<const std::vector<CustomerMembershipDto>>(*value);
            counts_ = customerTabCounts(*directory_, now());
            // sorted_ points into the snapshot just replaced. Clearing sortedBy_ forces rebuild to
            // sort again even though the chosen sort has not changed.
            sortedBy_.reset();
        }
        // Runs for loading and failed states too, since the pager's total and the texts of the
        // empty page depend on them.
        rebuild();
    });
    connect(notesQuery_, &Query::changed, this, &CustomersScreenViewModel::notify);
    connect(pages_, &PagedList::pageChosen, this, [this] {
        // A new generation changes listKey along with the page number, so the table body counts as
        // a new one.
        ++viewGeneration_;
        rebuild();
    });
    tiersQuery_->setFetch([s]() {
        return [](std::decay_t<decltype(s)> s) -> QCoro::Task<std::vector<models::MembershipTierDto>> {
            CustomerMembershipRepository repository(s.requireClient());
            co_return co_await repository.fetchTiers();
        }(s);
    });
    tiersQuery_->watch(services_, {models::DataDomain::membership});
    connect(tiersQuery_, &Query::changed, this, &CustomersScreenViewModel::notify);
    settingsQuery_->setFetch([s]() {
        return [](std::decay_t<decltype(s)> s) -> QCoro::Task<CustomerStoreSettings> {
            co_return co_await fetchCustomerStoreSettings(s.requireClient());
        }(s);
    });
    connect(settingsQuery_, &Query::changed, this, &CustomersScreenViewModel::notify);
    // Until the store settings are known, loyalty is off and the appointment module on.
    loyaltyConfig_ = [this]() -> std::optional<LoyaltyConfig> {
        const auto& v = settingsQuery_->value();
        if (!v)
            return std::nullopt;
        // The points rate comes first and the enabled flag second.
        return LoyaltyConfig{v->loyaltyEarnPointsPerDollar, v->loyaltyEnabled};
    };
    appointmentsEnabled_ = [this] {
        const auto& v = settingsQuery_->value();
        return !v || v->appointmentsEnabled;
    };
    // activity_ is handed the function itself, so setAppointmentsEnabled has to pass a replacement
    // on to it.
    activity_->setAppointmentsEnabled(appointmentsEnabled_);
    CustomerOverviewViewModel::Inputs overviewInputs;
    overviewInputs.customer = [this] { return selectedCustomer(); };
    overviewInputs.notes = [this] { return notesQuery_->value(); };
    overviewInputs.packages = [this]() -> const std::vector<CustomerPackageDto>* {
        const auto& v = packagesQuery_->value();
        // The query's value counts only while packagesFor_ names the selected customer; otherwise
        // the overview gets null rather than another customer's packages. The pointer leads into
        // the query's value and must not be kept beyond the call.
        return packagesFor_ && packagesFor_ == selectedId_ && v ? &*v : nullptr;
    };
    overviewInputs.loyaltyEnabled = [this]() -> std::optional<bool> {
        // An empty result means the settings are not known yet, which the overview can tell apart
        // from loyalty being switched off.
        const auto config = loyaltyConfig_ ? loyaltyConfig_() : std::nullopt;
        return config ? std::optional<bool>(config->enabled) : std::nullopt;
    };
    overviewInputs.appointmentsEnabled = [this] { return appointmentsEnabled(); };
    overview_ = new CustomerOverviewViewModel(services_, std::move(overviewInputs), this);
    // The overview reads its inputs through the callbacks above, so each change here has to be
    // announced there as well for its values to be read again.
    connect(this, &CustomersScreenViewModel::changed, overview_, &CustomerOverviewViewModel::changed);
    // Saving a new customer in the profile form comes back here, because the list, the selection
    // and the pinned row have to change with it.
    profileEdit_->setCreate([this](CustomerProfileDraft draft) { return createCustomer(std::move(draft)); });
    settingsQuery_->reload();
    packagesQuery_->watch(services_, {models::DataDomain::packages});
    connect(packagesQuery_, &Query::changed, this, &CustomersScreenViewModel::notify);
    exportFolder_ = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // writableLocation gives an empty string when the platform has no such folder. If both are
    // empty the folder stays blank, and saveExportToFolder refuses it until one is typed.
    if (exportFolder_.isEmpty())
        exportFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The writer is held as a function, so another can stand in for it; it has to throw when it
    // fails, because exportNow takes a plain return as success.
    saveExport_ = saveExportToFolder;
    // Row texts are made here in the active language, not in QML, so a language change needs the
    // pager's words and the rows built again.
    services_.onLanguageChange(this, [this] {
        pages_->reword();
        rebuild();
    });
    // Comes after the connections above, so the handler that fills directory_ is in place whenever
    // the load reports.
    directoryQuery_->reload();
}

// The flag is shared with the running coroutines. Each of them took its own copy of the pointer
// before waiting, so it can still be read after this object is gone.
CustomersScreenViewModel::~CustomersScreenViewModel() { *alive_ = false; }

// Opens the page on one customer. This may come before the directory has loaded: detailState then
// reads "loading" until the snapshot arrives. Without an id the selection is left as it is.
void CustomersScreenViewModel::setInitialCustomer(std::optional<qint64> id) {
    if (!id)
        return;
    selectedId_ = id;
    watchNotes();
    rebuild();
}

void CustomersScreenViewModel::setAppointmentsEnabled(std::function<bool()> enabled) {
    // Copied here and moved into activity_ on the next line; the other order would leave this
    // member empty.
    appointmentsEnabled_ = enabled;
    activity_->setAppointmentsEnabled(std::move(enabled));
    notify();
}

// The form is filled before the dialog opens, since profileFlow shows whatever profileEdit_ holds.
// A second tap while the dialog is up does nothing, so it cannot overwrite what is being typed.
void CustomersScreenViewModel::openEditProfile() {
    const CustomerMembershipDto* c = selectedCustomer();
    if (!c || profileShown_)
        return;
    profileEdit_->edit(*c);
    profileFlow();
}

void CustomersScreenViewModel::openActivity() {
    const CustomerMembershipDto* c = selectedCustomer();
    if (!c || activityShown_)
        return;
    activity_->show(c->customerId);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without a
    // holder.
    activityFlow();
}

QCoro::Task<> CustomersScreenViewModel::activityFlow() {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    // Copying the pointer, not the flag's value, is what lets the check after the wait see that
    // the destructor ran.
    const auto alive = alive_;
    activityShown_ = true;
    co_await dialogs->showAt(customerDialogUrl("CustomerActivityDialog.qml"), activityDialogProperties(activity_, detail()));
    if (!*alive)
        co_return;
    activityShown_ = false;
    // Gone without being closed (from outside): a page that lands later is dropped.
    if (activity_->open())
        activity_->close();
}

// Gives the notes that the booking hand-off checks for alerts. The notes already loaded are used
// when they are this customer's and ready; otherwise they are read now. A failed read is filed and
// gives an empty list, so the hand-off carries on without notes and not with an exception.
QCoro::Task<std::vector<CustomerNoteDto>> CustomersScreenViewModel::alertNotes(qint64 customerId) {
    if (notesFor_ == customerId && notesQuery_->ready() && notesQuery_->value())
        co_return *notesQuery_->value();
    const auto alive = alive_;
    try {
        CustomerNotesRepository repository(services_.requireClient());
        co_return co_await repository.list(customerId, std::chrono::seconds(5));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // services_ is a member, so the failure is filed only while the view-model still exists.
        if (*alive) {
            obs::ObsEventDraft draft =
                obs::failureEvent("customers: alert notes load failed (" + obs::errorTypeName(error) + ")", error);
            draft.context["reason"] = "alert_notes_load_failed";
            draft.context["screen"] = "customers";
            draft.context["customerId"] = customerId;
            services_.file(std::move(draft));
        }
    }
    co_return std::vector<CustomerNoteDto>{};
}

// Takes the selected customer to the booking form: notes first, then the alert chain, then the
// form. True comes back only after the form's task has ended without an exception. No selection, a
// hand-off already running, a change of customer, a stopped chain, no opener or a failure all give
// false.
QCoro::Task<bool> CustomersScreenViewModel::handOffToBooking(BookingMode mode, std::optional<qint64> packageId) {
    const CustomerMembershipDto* row = selectedCustomer();
    if (!row || bookingBusy_)
        co_return false;
    // Copied because selectedCustomer points into the directory snapshot, which a reload may
    // replace during the waits below.
    const CustomerMembershipDto customer = *row;
    const qint64 id = customer.customerId;
    const auto alive = alive_;
    // alive is tested first, so selectedId_ is not read on a destroyed object. Choosing another
    // customer during a wait also ends the hand-off, or the form would open for someone no longer
    // on screen.
    const auto shown = [&] { return *alive && selectedId_ == id; };
    bookingBusy_ = true;
    notify();
    // One hand-off at a time: the flag stays up until the booking form closes or the flow stops.
    const auto done = [&](bool opened) {
        if (*alive) {
            bookingBusy_ = false;
            notify();
        }
        return opened;
    };
    const std::vector<CustomerNoteDto> notes = co_await alertNotes(id);
    if (!shown())
        co_return done(false);
    CustomerBookingRequest request{mode, bookingCustomerOf(customer, notes), packageId};
    // The chain runs only when the alert dialogs were supplied; without them the hand-off goes
    // straight to the form.
    if (alertPorts_.blacklistWarning) {
        // The loader is replaced on a copy, so other users of alertPorts_ keep the real one.
        CustomerAlertPorts ports = alertPorts_;
        // The chain checks the customer built here, with the notes just read, not a fresh read by id.
        const models::CustomerUiModel model = models::CustomerUiModel::fromDto(request.customer);
        ports.loadCustomer = [model](std::int64_t) {
            return [](std::decay_t<decltype(model)> model) -> QCoro::Task<std::optional<models::CustomerUiModel>> {
                co_return model;
            }(model);
        };
        // The chain may show several dialogs, so the selection is checked again after it, not only
        // its answer.
        const bool proceed = co_await runCustomerAlertChain(id, std::move(ports));
        if (!proceed || !shown())
            co_return done(false);
    }
    if (!openBooking_)
        co_return done(false);
    // A local copy keeps the function, and what it captures, alive while the form is open, even if
    // the view-model goes in the meantime.
    const OpenBooking open = openBooking_;
    try {
        co_await open(std::move(request));
    } catch (...) {
        // Nothing may escape a tap's flow; the form's own failures are its to tell.
        if (*alive)
            report("booking_handoff_failed", std::current_exception());
        co_return done(false);
    }
    co_return done(true);
}

// Makes a new repository for each call. Callers keep the pointer in a local of their coroutine, so
// the repository outlives the request it is waiting for.
std::shared_ptr<CustomerMembershipRepository> CustomersScreenViewModel::membership() const {
    return std::make_shared<CustomerMembershipRepository>(services_.requireClient());
}

// Moves everything that follows the selection, not only the notes: visits, overview and, on tab 0,
// packages. Calling it again for the same customer does nothing, so it is called after any change
// of selectedId_. detailTab_ has to be set before the call, because it decides whether the
// packages load now.
void CustomersScreenViewModel::watchNotes() {
    if (notesFor_ == selectedId_)
        return;
    notesFor_ = selectedId_;
    visits_->showCustomer(selectedId_);
    overview_->showCustomer(selectedId_);
    if (detailTab_ == 0)
        ensurePackages();
    if (!selectedId_) {
        // With nobody selected the old fetch is removed, so that a later membership change has no
        // former customer to read.
        notesQuery_->setFetch({});
        return;
    }
    const ScreenServices s = services_;
    const qint64 id = *selectedId_;
    // The id is fixed when the fetch is made, so a refresh goes on reading this customer until the
    // next selection puts another fetch in place.
    notesQuery_->setFetch([s, id]() {
        return [](std::decay_t<decltype(s)> s,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CustomerNoteDto>> {
            CustomerNotesRepository repository(s.requireClient());
            co_return co_await repository.list(id);
        }(s, id);
    });
    notesQuery_->reload();
}

// The last step of each change. The head, the package rows and the shown values are brought up to
// date before changed goes out, so a handler that reads them does not find the state before the
// change. Package rows are built only on tab 3 and are empty on the others.
void CustomersScreenViewModel::notify() {
    detailHead_->show(detail());
    packageRows_->setRows(detailTab_ == 3 ? packagesView().value(QStringLiteral("rows")).toList() : QVariantList());
    shownValues_.update();
    emit changed();
}

// Works out the visible customers and hands them to the list on screen. The order is fixed: sort,
// filter, pin, set the pager's total, then cut the page, as each step reads the result of the one
// before. It ends in notify, so callers need no separate call.
void CustomersScreenViewModel::rebuild() {
    // One moment is used for the filter and for the rows, so a customer cannot pass the filter as
    // new and be drawn as not new.
    const QDateTime at = now();
    // Cleared even when there is no directory, so that no pointer from an earlier pass is left
    // behind.
    visible_.clear();
    if (directory_) {
        // Sorting is skipped while the order and the snapshot stay the same, as when typing in the
        // search box; the filter below then runs over the kept order.
        if (sortedBy_ != sort_) {
            sorted_ = sortedCustomers(*directory_, sort_);
            sortedBy_ = sort_;
        }
        visible_ = filterCustomerList(sorted_, filters_, at, query_, tab_);
        // A customer just created stands first, whatever the filters say. It is looked up in the
        // whole directory and not in visible_, and until a reload brings the row nothing is
        // pinned.
        if (pinnedId_) {
            const CustomerMembershipDto* pinned = nullptr;
            for (const auto& c : *directory_)
                if (c.customerId == *pinnedId_)
                    pinned = &c;
            if (pinned) {
                // Removed before it is put in front, or a customer who also passes the filter
                // would show twice: A, B, P becomes P, A, B.
                std::erase(visible_, pinned);
                visible_.insert(visible_.begin(), pinned);
            }
        }
    }
    // While the first load is still running neither branch applies, and the pager keeps the total
    // it had.
    if (directory_)
        pages_->setTotal(qint64(visible_.size()));
    else if (directoryQuery_->failed())
        pages_->setTotal(0);
    // The models take a plain number, with -1 standing for no pinned row.
    const qint64 pinned = pinnedId_.value_or(-1);
    // With a customer open the side list gets every visible row; without one the table gets a
    // single page of them. Only the model in use is filled.
    if (selectedId_)
        masterRows_->setRows(directory_, visible_, at, pinned);
    else
        pageRows_->setRows(directory_, customerPage(visible_, pages_->page()), at, pinned);
    notify();
}

// The way to change the search, tab, sort or filters. The change is applied first, then the pager
// is reset, the generation raised and the pin dropped before the rebuild. createCustomer does not
// use it, because the pin it sets would be lost here.
void CustomersScreenViewModel::setView(const std::function<void()>& change) {
    change();
    pages_->reset();
    ++viewGeneration_;
    pinnedId_.reset();
    rebuild();
}

QString CustomersScreenViewModel::sortLabel() const {
    switch (sort_) {
    case CustomerSort::lastVisitNewest:
    case CustomerSort::lastVisitOldest:
        return tr3("Last Visit", "上次到店", "上次到店");
    case CustomerSort::spendHigh:
    case CustomerSort::spendLow:
        return tr3("Total Spend", "累計消費", "累计消费");
    case CustomerSort::nameAz:
        return tr3("Name", "姓名", "姓名");
    }
    return {};
}

// The name is a fixed key and does not follow the language; only the label does. The limit of 5
// has to match kSortNames.
QVariantList CustomersScreenViewModel::sortOptions() const {
    QVariantList out;
    for (int i = 0; i < 5; ++i)
        out << QVariantMap{{QStringLiteral("value"), i},
                           {QStringLiteral("name"), QString::fromLatin1(kSortNames[i])},
                           {QStringLiteral("label"), sortOptionLabel(CustomerSort(i))}};
    return out;
}

// Describes each active filter as a chip whose key removeChip understands, so the two have to
// change together. A tier named Gold gives the key "tier-Gold".
QVariantList CustomersScreenViewModel::filterChips() const {
    QVariantList out;
    QStringList names = filters_.tierNames;
    // Sorted on a copy, so the chips stand by name and not in the order the tiers were ticked.
    std::sort(names.begin(), names.end());
    const auto chip = [&out](const QString& key, const QString& label) {
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
    };
    for (const QString& n : names)
        chip(QStringLiteral("tier-") + n, n);
    if (filters_.newOnly)
        chip(QStringLiteral("new"), tr3("New Customer", "新客戶", "新客户"));
    if (filters_.inactiveOnly)
        chip(QStringLiteral("inactive"), tr3("Inactive", "久未到訪", "久未到访"));
    if (filters_.lastVisit) {
        const QString d = QString::number(windowDays(*filters_.lastVisit));
        chip(QStringLiteral("lastVisit"), tr3(QStringLiteral("Last Visit: %1 Days").arg(d),
                                              QStringLiteral("上次到店：%1 天內").arg(d),
                                              QStringLiteral("上次到店：%1 天内").arg(d)));
    }
    return out;
}

// Builds the tabs above the table. The counts come from the whole directory, not from the filtered
// rows, so typing a search does not change them; "..." stands in until the first directory has
// loaded. The customersTab- keys are fixed words, apart from the translated labels.
QVariantList CustomersScreenViewModel::tabs() const {
    // The extra tabs are left out when there is nothing to divide: a directory that loaded empty,
    // or a first load that failed. A failed refresh keeps them, as directory_ is still set.
    const bool hideSecondary = (directory_ && directory_->empty()) || (!directory_ && directoryQuery_->failed());
    const std::optional<CustomerTabCounts>& counts = counts_;
    // The field is passed as a pointer to member, so the test for missing counts stands in one
    // place.
    const auto count = [&counts](int CustomerTabCounts::*field) {
        return counts ? grouped((*counts).*field) : QStringLiteral("...");
    };
    QVariantList out;
    const auto add = [&](CustomerListTab tab, const char* name, QString label, QString n) {
        out << QVariantMap{{QStringLiteral("value"), int(tab)},
                           {QStringLiteral("key"), QStringLiteral("customersTab-") + QString::fromLatin1(name)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("count"), n}};
    };
    add(CustomerListTab::all, "all", tr3("All Customers", "全部客戶", "全部客户"), count(&CustomerTabCounts::all));
    if (!hideSecondary) {
        add(CustomerListTab::newCustomers, "newCustomers", tr3("New", "新客戶", "新客户"),
            count(&CustomerTabCounts::newCustomers));
        add(CustomerListTab::inactive, "inactive", tr3("Inactive", "久未到訪", "久未到访"),
            count(&CustomerTabCounts::inactive));
    }
    return out;
}

// The tabs beside an open customer. They include membership, which the table's tabs do not offer;
// closeDetail therefore moves away from it.
QVariantList CustomersScreenViewModel::masterTabs() const {
    QVariantList out;
    const auto add = [&](CustomerListTab tab, QString label) {
        out << QVariantMap{{QStringLiteral("value"), int(tab)}, {QStringLiteral("label"), label}};
    };
    add(CustomerListTab::all, tr3("All", "全部", "全部"));
    add(CustomerListTab::membership, tr3("Membership", "會員", "会员"));
    add(CustomerListTab::newCustomers, tr3("New", "新客戶", "新客户"));
    add(CustomerListTab::inactive, tr3("Inactive", "久未到訪", "久未到访"));
    return out;
}

// Picks what the list area shows, with a loaded directory ahead of the query's state: after a
// failed refresh the old rows stay, and "loadError" appears only if no directory ever loaded. An
// empty directory is told apart from a filter that matches nobody, because the two get different
// words.
QString CustomersScreenViewModel::bodyState() const {
    if (!directory_)
        return directoryQuery_->failed() ? QStringLiteral("loadError") : QStringLiteral("loading");
    if (directory_->empty())
        return QStringLiteral("noCustomers");
    if (visible_.empty())
        return QStringLiteral("noResults");
    return QStringLiteral("rows");
}

QString CustomersScreenViewModel::stateTitle() const {
    const QString state = bodyState();
    if (state == u"noCustomers")
        return tr3("No customers yet", "還沒有客戶", "还没有客户");
    if (state == u"noResults")
        return tr3("No customers found", "找不到客戶", "找不到客户");
    if (state == u"loadError")
        return tr3("We couldn't load customers", "無法載入客戶", "无法载入客户");
    return {};
}

QString CustomersScreenViewModel::stateBody() const {
    const QString state = bodyState();
    if (state == u"noCustomers")
        return tr3("Add your first customer to start managing visits, appointments and purchases.",
                   "新增第一位客戶，開始管理到店、預約與消費。", "新增第一位客户，开始管理到店、预约与消费。");
    if (state == u"noResults") {
        const QString q = query_.trimmed();
        // A query of spaces only cannot be quoted back usefully, so the text speaks of the filters
        // instead.
        if (q.isEmpty())
            return tr3("No customers match the current filters.", "沒有符合目前篩選條件的客戶。",
                       "没有符合目前筛选条件的客户。");
        return tr3(QStringLiteral("No customers match \"%1\".").arg(q), QStringLiteral("沒有符合「%1」的客戶。").arg(q),
                   QStringLiteral("没有符合「%1」的客户。").arg(q));
    }
    if (state == u"loadError")
        return tr3("A connection timeout occurred while pulling the roster. Please verify your internet or try again.",
                   "載入名單時連線逾時，請檢查網路後再試一次。", "载入名单时连接逾时，请检查网络后再试一次。");
    return {};
}

// True only when a typed search has emptied a directory that does hold customers; a tab or filter
// that matches nobody, with no search text, does not count.
bool CustomersScreenViewModel::noMatch() const {
    return directory_ && !directory_->empty() && visible_.empty() && !query_.trimmed().isEmpty();
}

// Page 2 in generation 7 gives "customersTableBody-2-7". Two views of the same page still differ,
// because setView raises the generation.
QString CustomersScreenViewModel::listKey() const {
    return QStringLiteral("customersTableBody-%1-%2").arg(pages_->page()).arg(viewGeneration_);
}

QString CustomersScreenViewModel::paginationText() const {
    // Only a directory that loaded empty gets the fixed text; while loading, after a failure or
    // with no match the pager words its own range.
    if (directory_ && directory_->empty())
        return tr3("0-0 of 0", "0-0／共 0", "0-0／共 0");
    return pages_->rangeText();
}

// Finds the selected row in the snapshot. Null means nobody is selected, nothing has loaded or the
// id is not in the directory. The pointer holds only until directory_ is replaced, so a coroutine
// has to copy the fields it needs before it waits.
const CustomerMembershipDto* CustomersScreenViewModel::selectedCustomer() const {
    if (!selectedId_ || !directory_)
        return nullptr;
    for (const auto& c : *directory_)
        if (c.customerId == *selectedId_)
            return &c;
    return nullptr;
}

QString CustomersScreenViewModel::detailState() const {
    if (!selectedId_)
        return QStringLiteral("none");
    if (selectedCustomer())
        return QStringLiteral("customer");
    // A failed first load counts as "missing" too, since no row can be found either way; "loading"
    // is left for the time before any answer.
    if (directory_ || directoryQuery_->failed())
        return QStringLiteral("missing");
    return QStringLiteral("loading");
}

// The open customer as ready-made texts for the page and for the dialogs that show them. The map
// is empty without a customer, and missing dates, phone or tier become a dash or an empty string,
// so the page does not have to test for null.
QVariantMap CustomersScreenViewModel::detail() const {
    const CustomerMembershipDto* c = selectedCustomer();
    if (!c)
        return {};
    const QDateTime at = now();
    QVariantMap m;
    m[QStringLiteral("customerId")] = QVariant::fromValue<qint64>(c->customerId);
    m[QStringLiteral("name")] = c->customerName;
    m[QStringLiteral("initials")] = utils::initialsOf(c->customerName);
    m[QStringLiteral("phone")] = c->phone && !c->phone->isEmpty() ? utils::formatPhone(*c->phone) : QString();
    m[QStringLiteral("email")] = c->email.value_or(QString());
    m[QStringLiteral("tierName")] = c->tier ? c->tier->name : QString();
    // The two colour keys are absent for a customer without a tier, while tierName is there but
    // empty.
    if (c->tier) {
        const auto style = CustomerTierStyle::of(*c->tier);
        m[QStringLiteral("tierForeground")] = style.foreground;
        m[QStringLiteral("tierBackground")] = style.chipBackground;
    }
    m[QStringLiteral("isNew")] = isNewCustomer(*c, at);
    m[QStringLiteral("memberSince")] = c->createdAt ? customerEnglishDate(*c->createdAt) : QString();
    m[QStringLiteral("totalSpend")] = utils::formatMoneyListAmount(c->totalSpend.dollars());
    m[QStringLiteral("visits")] = grouped(c->visitCount);
    m[QStringLiteral("lastVisit")] = c->lastVisitAt ? customerEnglishDate(*c->lastVisitAt) : QStringLiteral("—");
    m[QStringLiteral("daysSince")] =
        c->lastVisitAt ? tr3(QStringLiteral("%1 days ago").arg(daysSince(*c->lastVisitAt, at)),
                             QStringLiteral("%1 天前").arg(daysSince(*c->lastVisitAt, at)),
                             QStringLiteral("%1 天前").arg(daysSince(*c->lastVisitAt, at)))
                       : QString();
    m[QStringLiteral("points")] = grouped(c->pointsBalance);
    m[QStringLiteral("storeCredit")] = utils::formatMoney(c->storeCredit.dollars());
    m[QStringLiteral("nextAppointment")] =
        c->nextAppointmentAt ? dateTimeText(*c->nextAppointmentAt, DateTimePattern::DateTime, activeLanguage()) : QStringLiteral("—");
    m[QStringLiteral("tags")] = c->tags.value_or(QStringList());
    return m;
}

// The name is read from detailHead_, which notify keeps in step with the selection.
QVariantMap CustomersScreenViewModel::ticketsOfSelected() const {
    return {{QStringLiteral("customerId"), QVariant::fromValue<qint64>(selectedId())},
            {QStringLiteral("customerName"), detailHead_->name()}};
}

// Joins the contents of the alert notes into one line, such as "Nut allergy · Owes deposit". It is
// empty both while the notes load and when none is an alert.
QString CustomersScreenViewModel::alertBanner() const {
    const auto& notes = notesQuery_->value();
    if (!notes)
        return {};
    QStringList alerts;
    for (const auto& n : *notes)
        if (n.isAlert())
            alerts << n.content;
    return alerts.join(QStringLiteral(" · "));
}

QVariantList CustomersScreenViewModel::notes() const {
    QVariantList out;
    const auto& notes = notesQuery_->value();
    if (!notes)
        return out;
    for (const auto& n : *notes)
        out << QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qint64>(n.id)},
                           {QStringLiteral("content"), n.content},
                           {QStringLiteral("type"), n.type},
                           {QStringLiteral("typeLabel"), noteTypeLabel(n.type)},
                           {QStringLiteral("pinned"), n.isPinned},
                           {QStringLiteral("alert"), n.isAlert()},
                           {QStringLiteral("staffName"), n.staffName.value_or(QString())}};
    return out;
}

// Line breaks are removed, not turned into spaces, so a pasted text stays on one line: "555", a
// break and "0100" become "5550100".
void CustomersScreenViewModel::setQuery(const QString& text) {
    QString clean = text;
    clean.remove(u'\n');
    clean.remove(u'\r');
    setView([&] { query_ = clean; });
}

// The number comes from the page, so it is held to 0 to 3 before the cast; 9 would select the last
// tab.
void CustomersScreenViewModel::setTab(int tab) { setView([&] { tab_ = CustomerListTab(std::clamp(tab, 0, 3)); }); }
// Held to the five sorts in the same way, so kSortNames and the label switch have a match for the
// result.
void CustomersScreenViewModel::setSort(int sort) { setView([&] { sort_ = CustomerSort(std::clamp(sort, 0, 4)); }); }

// Selecting the customer who is already open keeps the tab. Another customer starts on tab 0, set
// before watchNotes so that their packages load straight away. The search, the page and the pin
// stay as they are.
void CustomersScreenViewModel::select(qint64 customerId) {
    if (selectedId_ != customerId)
        detailTab_ = 0;
    selectedId_ = customerId;
    watchNotes();
    rebuild();
}

void CustomersScreenViewModel::closeDetail() {
    // The table has no membership tab, so leaving from it goes back to all customers through
    // setView, which also resets the pager. From another tab the pager is not reset, and the user
    // returns to the page they left.
    if (tab_ == CustomerListTab::membership) {
        setView([&] {
            // Cleared inside the change, because setView rebuilds afterwards and fills the table
            // rather than the side list only when nobody is selected.
            selectedId_.reset();
            tab_ = CustomerListTab::all;
        });
    } else {
        selectedId_.reset();
        pinnedId_.reset();
        ++viewGeneration_;
        rebuild();
    }
    // A pane opened again reads the customer's packages afresh, its rows closed.
    packagesFor_.reset();
    // deleteLater and not delete, so that a ledger whose signal is still being delivered is not
    // destroyed under it.
    for (auto& [id, ledger] : ledgers_)
        ledger->deleteLater();
    ledgers_.clear();
    // Comes after the selection is cleared, so visits, overview and notes let go of the customer.
    watchNotes();
}

void CustomersScreenViewModel::setDetailTab(int tab) {
    detailTab_ = std::clamp(tab, 0, 3);
    // The tiers are read the first time tab 2 opens. Opening the tab again after a failure tries
    // once more, as there is still no value; a load already running is left alone.
    if (detailTab_ == 2 && !tiersQuery_->value() && !tiersQuery_->loading())
        tiersQuery_->reload();
    if (detailTab_ == 0 || detailTab_ == 3)
        ensurePackages();
    notify();
}

// Loads the packages once for each selected customer. packagesFor_ is set before the reload, so
// calls made while it runs do not start another. closeDetail clears it, which makes the next
// opening read afresh.
void CustomersScreenViewModel::ensurePackages() {
    if (selectedId_ && packagesFor_ != selectedId_) {
        packagesFor_ = selectedId_;
        const ScreenServices s = services_;
        const PackageSourceFactory factory = packageSource_;
        const qint64 id = *selectedId_;
        packagesQuery_->setFetch([s, factory, id]() {
            return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(factory)> factory,
                      std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CustomerPackageDto>> {
                // The source is a local of the coroutine, so it stays alive until the read has
                // ended. A supplied factory takes the place of the repository that reads from the
                // client.
                std::shared_ptr<CustomerPackageSource> source =
                    factory ? factory() : std::make_shared<CustomerPackageRepository>(s.requireClient());
                co_return co_await source->forCustomer(id);
            }(s, factory, id);
        });
        packagesQuery_->reload();
    }
}

// Takes one filter away on a copy and applies it through setView. An unknown key changes no
// filter, though the pager and the pin are still reset.
void CustomersScreenViewModel::removeChip(const QString& key) {
    CustomerListFilters next = filters_;
    // The prefix is five characters long, so mid(5) turns "tier-Gold" back into "Gold". It also
    // keeps a tier that is called "new" apart from the key of the new-customer chip.
    if (key.startsWith(QStringLiteral("tier-")))
        next = filters_.withTier(key.mid(5), false);
    else if (key == u"new")
        next.newOnly = false;
    else if (key == u"inactive")
        next.inactiveOnly = false;
    else if (key == u"lastVisit")
        next.lastVisit.reset();
    setView([&] { filters_ = next; });
}

void CustomersScreenViewModel::clearAllFilters() { setView([&] { filters_ = {}; }); }

void CustomersScreenViewModel::openFilter() {
    if (!filterShown_)
        filterFlow();
}

// Loads the tiers, shows the filter drawer and applies its result. The filters in force stay
// untouched until the drawer gives a result, so closing it without one changes nothing.
QCoro::Task<> CustomersScreenViewModel::filterFlow() {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    // Raised before the tiers are read, not only when the drawer opens, or a second tap during
    // that read would open two drawers.
    filterShown_ = true;
    std::vector<models::MembershipTierDto> tiers;
    // A failed read is reported and the drawer opens anyway, without tier names; the other filters
    // can still be used.
    try {
        auto repository = membership();
        tiers = co_await repository->fetchTiers();
    } catch (...) {
        if (!*alive)
            co_return;
        report("filter_tiers_load_failed", std::current_exception());
    }
    if (!*alive)
        co_return;
    // Lowest spend first. The stable sort keeps tiers with the same minimum in the order they
    // arrived.
    std::stable_sort(tiers.begin(), tiers.end(), [](const auto& a, const auto& b) { return a.minSpend < b.minSpend; });
    QStringList tierNames;
    for (const auto& t : tiers)
        tierNames << t.name;
    // The drawer is a child of this object and may be deleted with it while the dialog is open.
    // QPointer turns null then, which makes the code after the wait possible without first asking
    // alive.
    QPointer<CustomersFilterViewModel> drawer = new CustomersFilterViewModel(std::move(tierNames), filters_, this);
    co_await dialogs->showAt(customerDialogUrl("CustomersFilterDrawer.qml"), customersDialogProperties(drawer));
    std::optional<CustomerListFilters> applied;
    if (drawer) {
        // The result is taken out before the drawer is given up for deletion.
        applied = drawer->result();
        drawer->deleteLater();
    }
    if (!*alive)
        co_return;
    filterShown_ = false;
    if (applied)
        setView([&] { filters_ = *applied; });
}

// Needs a loaded directory and the right to export, and refuses a second drawer while one is open.
void CustomersScreenViewModel::openExport() {
    if (!directory_ || !canExport() || exportShown_)
        return;
    exportFlow();
}

// Shows the export drawer and starts the export only after it has closed, so exportShown_ guards
// the drawer and not the export itself.
QCoro::Task<> CustomersScreenViewModel::exportFlow() {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    exportShown_ = true;
    QPointer<CustomersExportViewModel> drawer = new CustomersExportViewModel(services_, exportFolder_, this);
    co_await dialogs->showAt(customerDialogUrl("CustomersExportDrawer.qml"), customersDialogProperties(drawer));
    std::optional<CustomerExportRequest> request;
    std::optional<QString> folder;
    if (drawer) {
        request = drawer->result();
        folder = drawer->folder();
        drawer->deleteLater();
    }
    if (!*alive)
        co_return;
    exportShown_ = false;
    // The folder typed stays for the next export, exported or not.
    if (folder)
        exportFolder_ = *folder;
    if (request)
        exportNow(*request);
}

// Collects the rows, builds the file in memory and writes it in one go. The rows, the folder and
// the writer are fixed at the start; anything that throws on the way ends in one report and one
// toast.
QCoro::Task<> CustomersScreenViewModel::exportNow(CustomerExportRequest request) {
    const auto alive = alive_;
    // rows holds pointers into the snapshot. This copy keeps it alive if a reload replaces
    // directory_ while the package counts are on their way.
    const auto directory = directory_;
    if (!directory)
        co_return;
    // Held by this flow: the view may change while the counts load.
    std::vector<const CustomerMembershipDto*> rows = request.scope == CustomerExportScope::filtered
                                                         ? visible_
                                                         : sortedCustomers(*directory, sort_);
    const QString folder = exportFolder_;
    const SaveExport save = saveExport_;
    try {
        std::map<std::int64_t, std::int64_t> counts;
        // The counts need a request of their own, so they are read only when their column was
        // chosen. They stay empty otherwise.
        if (request.columns.contains(CustomerExportColumn::activePackages)) {
            auto repository = membership();
            counts = co_await repository->fetchActivePackageCounts();
        }
        // now() and the toasts belong to the view-model, so a page closed during the count request
        // ends the export before a file is written.
        if (!*alive)
            co_return;
        const ExportTable table = buildCustomerExportTable(counts, request.columns, rows, activeLanguage());
        const QByteArray bytes =
            request.format == CustomerExportFormat::xlsx ? buildCustomerXlsx(table) : customerCsvBytes(table);
        // The writer runs inside the try, so a missing folder or a full disk ends in the same
        // catch as a failed request, and the success toast is not reached.
        save(folder, customerExportFilename(request.format, now()), bytes);
        toastSuccess(tr3("Customers exported", "已匯出客戶資料", "已导出客户资料"));
    } catch (...) {
        if (!*alive)
            co_return;
        report("export_failed", std::current_exception());
        toastError(tr3("Couldn't export the customers. Check the connection to the main POS and try again.",
                       "無法匯出客戶資料。請檢查與主機的連線後再試一次。",
                       "无法导出客户资料。请检查与主机的连接后再试一次。"));
    }
}

void CustomersScreenViewModel::openNote(qint64 noteId) {
    if (selectedId_ && !noteShown_)
        noteFlow(noteId);
}

// Opens the dialog for a new note or for one already loaded. A negative id, or one that is not
// among the loaded notes, leaves editing empty. The customer's id is handed over at the start, so
// a later change of selection does not move the note to someone else.
QCoro::Task<> CustomersScreenViewModel::noteFlow(qint64 noteId) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs || !selectedId_)
        co_return;
    // A copy, because the note list can reload while the dialog is open.
    std::optional<CustomerNoteDto> editing;
    if (noteId >= 0 && notesQuery_->value())
        for (const auto& n : *notesQuery_->value())
            if (n.id == noteId)
                editing = n;
    const auto alive = alive_;
    noteShown_ = true;
    QPointer<CustomerNoteDialogViewModel> dialog =
        new CustomerNoteDialogViewModel(services_, *selectedId_, std::move(editing), cartAlertSync_, this);
    co_await dialogs->showAt(customerDialogUrl("CustomerNoteDialog.qml"), customersDialogProperties(dialog));
    // A write still running ends on its own: it holds what it needs.
    if (dialog)
        dialog->deleteLater();
    // The only member touched after the wait, hence the only line that needs the check.
    if (*alive)
        noteShown_ = false;
}

// startNew comes before profileFlow, which shows the form as it stands. Editing and creating share
// this form and its guard, so the two cannot be open together.
void CustomersScreenViewModel::openNewCustomer() {
    if (profileShown_)
        return;
    profileEdit_->startNew();
    profileFlow();
}

QCoro::Task<> CustomersScreenViewModel::profileFlow() {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    profileShown_ = true;
    // profileEdit_ lives as long as the page and serves each opening, so unlike the other dialogs'
    // view-models it is not deleted afterwards but closed.
    co_await dialogs->showAt(customerDialogUrl("CustomerProfileDialog.qml"), customersDialogProperties(profileEdit_));
    if (!*alive)
        co_return;
    profileShown_ = false;
    // Gone without a save (closed from outside): the form's session ends with it.
    if (profileEdit_->open())
        profileEdit_->close();
}

// Saves a new customer for the profile form and then shows them. "cancelled" means the user turned
// back at the same-phone question, or the page closed during it, and nothing was sent; "failed"
// means the request threw.
QCoro::Task<ProfileCreateOutcome> CustomersScreenViewModel::createCustomer(CustomerProfileDraft draft) {
    const auto alive = alive_;
    // The question is asked only for a draft with a phone, and only when a dialog for it was
    // supplied.
    if (draft.phone && confirmSamePhone_) {
        const ConfirmSamePhone confirm = confirmSamePhone_;
        const bool goOn = co_await confirm(draft.phone);
        if (!*alive || !goOn)
            co_return ProfileCreateOutcome::cancelled;
    }
    std::int64_t id = 0;
    try {
        auto repository = membership();
        id = co_await repository->createCustomer(std::move(draft));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!*alive)
            co_return ProfileCreateOutcome::failed;
        report("create_customer_failed", error);
        co_return ProfileCreateOutcome::failed;
    }
    // The customer exists by now, so the outcome is "created" even though there is no page left to
    // update.
    if (!*alive)
        co_return ProfileCreateOutcome::created;
    // The search, tab and filters are cleared so that the new customer cannot be hidden by them.
    // The fields are set one by one, because setView would drop the pin set below.
    query_.clear();
    tab_ = CustomerListTab::all;
    filters_ = {};
    pages_->reset();
    ++viewGeneration_;
    selectedId_ = id;
    // rebuild puts this row first as soon as the directory contains it; the next change made
    // through setView lets it fall back into its place.
    pinnedId_ = id;
    detailTab_ = 0;
    // After the selection and the tab are set, since both decide what is loaded here.
    watchNotes();
    rebuild();
    co_return ProfileCreateOutcome::created;
}

void CustomersScreenViewModel::openArchive() {
    if (selectedCustomer() && !archiveShown_)
        archiveFlow();
}

// Shows the archive dialog and closes the detail if the customer was archived there.
QCoro::Task<> CustomersScreenViewModel::archiveFlow() {
    KitDialogs* dialogs = services_.dialogs;
    const CustomerMembershipDto* customer = selectedCustomer();
    if (!dialogs || !customer)
        co_return;
    const auto alive = alive_;
    // Taken out now because the row may be replaced while the dialog is open; the comparison at
    // the end needs the id.
    const qint64 customerId = customer->customerId;
    archiveShown_ = true;
    QPointer<CustomerArchiveDialogViewModel> dialog =
        new CustomerArchiveDialogViewModel(services_, customerId, detail(), appointmentsEnabled(), this);
    co_await dialogs->showAt(customerDialogUrl("CustomerArchiveDialog.qml"), customersDialogProperties(dialog));
    // Read before deletion. A dialog that is already gone counts as not archived.
    const bool archived = dialog && dialog->archived();
    if (dialog)
        dialog->deleteLater();
    if (!*alive)
        co_return;
    archiveShown_ = false;
    // If another customer was chosen in the meantime, their detail stays open.
    if (archived && selectedId_ == customerId)
        closeDetail();
}

void CustomersScreenViewModel::openStoreCredit() {
    // The handler is empty because storeCreditFlow catches what the dialog throws and reports it
    // itself.
    if (selectedCustomer() && !creditShown_ && services_.dialogs)
        utils::detach(storeCreditFlow(), [](std::exception_ptr) {});
}

// Opens the store credit dialog, through the permission step when there is one. The wrapper gets
// the dialog as a function, so it decides whether and when the dialog appears.
QCoro::Task<> CustomersScreenViewModel::storeCreditFlow() {
    const CustomerMembershipDto* customer = selectedCustomer();
    if (!customer)
        co_return;
    const auto alive = alive_;
    // The three values are copied before any wait, as a PIN prompt may stand open long enough for
    // the directory to reload.
    const std::int64_t id = customer->customerId;
    const QString name = customer->customerName;
    const Money balance = customer->storeCredit;
    creditShown_ = true;
    const WithPermission with = creditPermission_;
    std::function<QCoro::Task<>()> action = [this, id, name, balance]() { return storeCreditDialog(id, name, balance); };
    // Kept beyond the catch so that creditShown_ is lowered on both paths before the failure is
    // reported.
    std::exception_ptr failure;
    try {
        if (with)
            co_await with(std::move(action));
        else
            co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    creditShown_ = false;
    if (failure)
        report("store_credit_dialog_failed", failure);
}

// balance is the amount known when the button was pressed; the dialog does not follow later
// directory reloads through it.
QCoro::Task<> CustomersScreenViewModel::storeCreditDialog(std::int64_t customerId, QString name, Money balance) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    QPointer<StoreCreditDialogViewModel> dialog =
        new StoreCreditDialogViewModel(services_, customerId, std::move(name), balance, creditPorts_, this);
    co_await dialogs->showAt(customerDialogUrl("StoreCreditDialog.qml"), customersDialogProperties(dialog));
    // Nothing of the view-model is used after the wait, only the guarded pointer, so no alive
    // check is needed.
    if (dialog)
        dialog->deleteLater();
}

void CustomersScreenViewModel::report(const char* reason, std::exception_ptr error) const {
    reportCustomersFailure(services_, reason, std::move(error));
}

void CustomersScreenViewModel::toastError(const QString& text) const { toastCustomersError(services_, text); }

void CustomersScreenViewModel::toastSuccess(const QString& text) const { toastCustomersSuccess(services_, text); }

// The membership tab's card and benefits. It can be drawn before the tiers or settings arrive: the
// tier list is then empty and the loyalty settings absent, and notify brings a fresh view when
// they come. Without a customer the map is empty.
QVariantMap CustomersScreenViewModel::membershipView() const {
    QVariantMap m;
    const CustomerMembershipDto* c = selectedCustomer();
    if (c == nullptr)
        return m;
    const std::vector<models::MembershipTierDto> tiers = tiersQuery_->value().value_or(std::vector<models::MembershipTierDto>{});
    const std::optional<LoyaltyConfig> config = loyaltyConfig_ ? loyaltyConfig_() : std::nullopt;
    std::optional<LoyaltySettings> settings;
    if (config)
        settings = LoyaltySettings{config->earnPointsPerDollar, config->enabled};
    m = loyaltyTierCardView(*c, tiers, settings);
    // Loading ends with a value or with a failure, so a failed tier read does not leave the tab
    // waiting.
    m[QStringLiteral("loading")] = !tiersQuery_->value().has_value() && !tiersQuery_->failed();
    const std::optional<LoyaltyConfig> loyalty = loyaltyConfig_ ? loyaltyConfig_() : std::nullopt;
    QVariantList benefits;
    // Unknown settings count as loyalty off with a rate of 0, and a customer without a tier has a
    // discount of 0.
    for (const MembershipBenefit& b : membershipBenefits(loyalty && loyalty->enabled, loyalty ? loyalty->earnPointsPerDollar : 0,
                                                         c->tier ? c->tier->discountRate : 0))
        benefits << QVariantMap{{QStringLiteral("id"), b.id}, {QStringLiteral("icon"), b.icon},
                                {QStringLiteral("title"), b.title}, {QStringLiteral("subtitle"), b.subtitle}};
    m[QStringLiteral("benefits")] = benefits;
    return m;
}

namespace {

// The last label belongs to "record"; an id not listed above would get it too, so a new chip needs
// its own case here.
QString packageChipLabel(const QString& chip) {
    if (chip == u"finish")
        return tr3("Finish pending refund", "完成待處理退款", "完成待处理退款");
    if (chip == u"extend")
        return tr3("Extend", "展延", "展延");
    if (chip == u"adjust")
        return tr3("Adjust", "調整", "调整");
    if (chip == u"refund")
        return tr3("Refund", "退款", "退款");
    if (chip == u"void")
        return tr3("Void", "作廢", "作废");
    return tr3("Record refund", "補記帳", "补记账");
}

// What stands under a blocked bar for this device's own pending record; the hold's note stands
// for the rest.
template <class Reads> QString packageBlockedNote(const Reads& reads, std::int64_t ticketId) {
    const auto read = reads.find(ticketId);
    // A ticket not read yet and one whose read failed both have no block, and both give an empty
    // note, which sends packagesView on to the hold's note.
    if (read == reads.end() || !read->second.block)
        return QString();
    return cardReversalLocalPendingNote(read->second.block->state).value_or(QString());
}

} // namespace

// Builds the packages tab from four sources: the packages themselves, the open ledgers, the ticket
// blocks and the set of busy packages. It is computed anew on each call and changes none of them,
// so whoever changes one has to call notify.
QVariantMap CustomersScreenViewModel::packagesView() const {
    QVariantMap m;
    // Guards against drawing one customer's packages under another's name after the selection
    // moved.
    const bool current = packagesFor_ && packagesFor_ == selectedId_;
    const auto& value = packagesQuery_->value();
    m[QStringLiteral("state")] = !current || !value ? QStringLiteral("none") : value->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    QVariantList rows;
    if (current && value) {
        const QDateTime at = now();
        const bool bookable = appointmentsEnabled();
        for (const CustomerPackageDto& p : listedPackages(*value, at)) {
            QVariantMap row = packageRowView(p, at, bookable);
            const auto ledger = ledgers_.find(p.id);
            // A row is open because it has a ledger in the map, not because the entries have
            // loaded; until they do it is open and empty.
            row[QStringLiteral("expanded")] = ledger != ledgers_.end();
            QVariantList txns;
            if (ledger != ledgers_.end() && ledger->second->value())
                for (const CustomerPackageTxnDto& t : *ledger->second->value())
                    txns << packageTxnView(t);
            row[QStringLiteral("ledger")] = txns;
            // The chips come from the same two calls packageAction uses for its check, so what is
            // drawn and what is accepted follow one rule.
            const PackageBar bar = packageBarOf(p, barFactsOf(p));
            QVariantList chips;
            // Extend and adjust are the chips without the money mark; finish, refund, void and
            // record carry it.
            for (const QString& chip : bar.chips)
                chips << QVariantMap{{QStringLiteral("id"), chip},
                                     {QStringLiteral("label"), packageChipLabel(chip)},
                                     {QStringLiteral("money"), chip != u"extend" && chip != u"adjust"}};
            row[QStringLiteral("chips")] = chips;
            row[QStringLiteral("busy")] = busyPackages_.count(p.id) > 0;
            QString note;
            // "stored" asks the user to record or discard a refund first. For "blocked" the
            // device's own pending record is named if there is one.
            if (bar.note == u"stored")
                note = tr3("A card refund for this package is not recorded yet. Record it (or discard it) with Refund or Void before changing the package.",
                           "這個套餐有一筆刷卡退款還沒記帳。請先用退款或作廢把它記帳（或刪除這筆紀錄），再修改這個套餐。",
                           "这个套餐有一笔刷卡退款还没记账。请先用退款或作废把它记账（或删除这笔纪录），再修改这个套餐。");
            else if (bar.note == u"blocked" && p.ticketId)
                note = packageBlockedNote(ticketBlocks_, *p.ticketId);
            row[QStringLiteral("note")] = note;
            // Held by the primary, or not known: the hold's own note, with Retry and the manager's clear.
            const auto holdNote = p.ticketId && bar.note == u"blocked" && note.isEmpty() ? holdNotes_.find(*p.ticketId)
                                                                                          : holdNotes_.end();
            row[QStringLiteral("holdNote")] =
                holdNote != holdNotes_.end() ? QVariant::fromValue<QObject*>(holdNote->second) : QVariant();
            rows << row;
        }
    }
    m[QStringLiteral("rows")] = rows;
    const CustomerMembershipDto* c = selectedCustomer();
    m[QStringLiteral("storeCredit")] = c ? utils::formatMoneyListAmount(c->storeCredit.dollars()) : QString();
    return m;
}

void CustomersScreenViewModel::openPackageUsage() {
    if (selectedId_ && services_.dialogs)
        utils::detach(packageUsageFlow(*selectedId_), [](std::exception_ptr) {});
}

// The caller has checked that dialogs exist. The id is passed by value, so the dialog stays with
// this customer if the selection changes.
QCoro::Task<> CustomersScreenViewModel::packageUsageFlow(std::int64_t customerId) {
    KitDialogs* dialogs = services_.dialogs;
    QPointer<PackageUsageDialogViewModel> dialog = new PackageUsageDialogViewModel(services_, customerId, packageSource_, this);
    co_await dialogs->showAt(customerDialogUrl("PackageUsageDialog.qml"), customersDialogProperties(dialog));
    if (dialog)
        dialog->deleteLater();
}

// Starts what a chip stands for. The chip is checked against the present bar and not trusted as
// drawn, because a block or a package may have changed since the page was painted. A package with
// a step under way is refused.
void CustomersScreenViewModel::packageAction(qint64 packageId, const QString& chip) {
    if (busyPackages_.count(packageId) || !packagesQuery_->value())
        return;
    for (const CustomerPackageDto& p : *packagesQuery_->value()) {
        if (p.id != packageId)
            continue;
        if (!packageBarOf(p, barFactsOf(p)).chips.contains(chip))
            return;
        // The flow takes the package by value, since its first notify and later reloads may
        // outlast this list. The loop is left directly afterwards.
        utils::detach(packageActionFlow(p, chip), [](std::exception_ptr) {});
        return;
    }
}

// Adds what is known about the ticket's card refunds to the supplied facts. A block that was read
// decides; with no way to read blocks the ticket counts as free. When a read is possible but has
// not succeeded, ticketBlocked stays as the supplied facts have it.
PackageBarFacts CustomersScreenViewModel::barFactsOf(const CustomerPackageDto& p) const {
    PackageBarFacts facts = packageFacts_ ? packageFacts_(p) : PackageBarFacts{};
    if (p.ticketId) {
        const auto read = ticketBlocks_.find(*p.ticketId);
        if (read != ticketBlocks_.end() && read->second.block)
            facts.ticketBlocked = cardReversalBlocked(CardReversalBlockValue{false, read->second.block->state});
        else if (!packageMoney_.ticketBlock)
            facts.ticketBlocked = false; // nothing on this device can block it
    }
    return facts;
}

void CustomersScreenViewModel::refreshPackageBars() {
    readTicketBlocks();
    notify();
}

// Reads the blocks of the open rows only, so a long list of closed packages causes no requests.
void CustomersScreenViewModel::readTicketBlocks() {
    if (!packageMoney_.ticketBlock || !packagesQuery_->value())
        return;
    // The set keeps it to one read for each ticket: packages 1 and 2, both open and both sold on
    // ticket 50, ask once.
    std::set<std::int64_t> tickets;
    for (const CustomerPackageDto& p : *packagesQuery_->value())
        if (p.ticketId && ledgers_.count(p.id))
            tickets.insert(*p.ticketId);
    // Each read is detached by itself, so a slow ticket does not hold up the others.
    for (const std::int64_t ticketId : tickets)
        utils::detach(readTicketBlock(ticketId), [](std::exception_ptr) {});
}

// Gives the one note model a ticket has, making it on first use. Later reads update that same
// object, so a page showing it keeps its connection and does not have to swap it.
CardReversalHoldNoteModel* CustomersScreenViewModel::holdNoteFor(std::int64_t ticketId) {
    const auto known = holdNotes_.find(ticketId);
    if (known != holdNotes_.end())
        return known->second;
    auto* model = new CardReversalHoldNoteModel(this);
    CardReversalHoldNoteModel::Ports ports;
    ports.clear = packageMoney_.clearHold;
    ports.deviceName = packageMoney_.deviceName;
    // Guarded, because the note's retry may be called from outside at a time when the view-model
    // is already gone.
    QPointer<CustomersScreenViewModel> self = this;
    ports.refresh = [self, ticketId] {
        if (self)
            utils::detach(self->readTicketBlock(ticketId), [](std::exception_ptr) {});
    };
    model->setPorts(std::move(ports));
    connect(model, &CardReversalHoldNoteModel::changed, this, &CustomersScreenViewModel::notify);
    holdNotes_[ticketId] = model;
    return model;
}

// Reads what holds a ticket back and updates both the block that decides the chips and the note
// that explains it. It can run again at any time: after a step, from the note's retry, or when a
// row is opened.
QCoro::Task<> CustomersScreenViewModel::readTicketBlock(std::int64_t ticketId) {
    const auto alive = alive_;
    TicketBlockRead& entry = ticketBlocks_[ticketId];
    entry.loading = true;
    QPointer<CardReversalHoldNoteModel> note = holdNoteFor(ticketId);
    // Loading shows only when no block is known. A repeat read keeps the present note on screen
    // until the answer comes.
    if (!entry.block)
        note->showLoading();
    std::optional<PackageTicketBlock> block;
    try {
        auto reading = packageMoney_.ticketBlock(ticketId);
        block = co_await std::move(reading);
    } catch (...) {
        // A block that cannot be read holds Refund and Void back, as one still loading does.
    }
    if (!*alive)
        co_return;
    // Looked up afresh after the wait, so that the reference from before it is not relied on.
    TicketBlockRead& read = ticketBlocks_[ticketId];
    read.loading = false;
    // A failed read stores an empty block over the earlier one, so an old answer no longer decides
    // the bar.
    read.block = block;
    if (note) {
        if (block)
            note->showHold(block->hold);
        else
            note->showFailed();
    }
    notify();
}

// Runs one chip's step from start to end for a copy of the package. The id stays in busyPackages_
// throughout, which shows the row as busy and makes packageAction refuse a second step on it;
// steps on other packages can run meanwhile.
QCoro::Task<> CustomersScreenViewModel::packageActionFlow(CustomerPackageDto package, QString chip) {
    const auto alive = alive_;
    const std::int64_t id = package.id;
    busyPackages_.insert(id);
    notify();
    const WithPermission with = packagePermission_;
    std::function<QCoro::Task<>()> action;
    // Set for the steps that ask for the PIN themselves. Wrapping those as well would ask twice.
    bool ownPermission = false;
    if (chip == u"extend") {
        action = [this, package]() { return extendPackage(package); };
    } else if (chip == u"adjust") {
        action = [this, package]() { return adjustPackage(package); };
    } else if (chip == u"finish") {
        // The finisher asks for the PIN itself.
        ownPermission = true;
        const std::int64_t ticketId = package.ticketId.value_or(0);
        action = [this, ticketId]() { return finishPackagePayout(ticketId); };
    } else {
        // The reversal flow asks for the PIN itself and keeps its token to its own requests.
        ownPermission = true;
        // Refund and void hand their chip id on as the kind; record hands on none.
        const QString kind = chip == u"record" ? QString() : chip;
        action = [this, package, kind]() { return reversePackage(package, kind); };
    }
    std::exception_ptr failure;
    try {
        // Extend and adjust go through the permission wrapper when one is set, and the wrapper
        // decides whether they run.
        if (with && !ownPermission)
            co_await with(std::move(action));
        else
            co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Cleared on success and failure alike. The blocks are read again because a refund, void or
    // finish can add or settle a pending record, which changes the chips.
    busyPackages_.erase(id);
    readTicketBlocks();
    notify();
    // A refused extend or adjust does not arrive here, since runPackageStep has already told the
    // user; what remains is a failure outside the request itself.
    if (failure)
        report("package_action_failed", failure);
}

// Does nothing where no finisher was supplied.
QCoro::Task<> CustomersScreenViewModel::finishPackagePayout(std::int64_t ticketId) {
    if (!packageMoney_.finishPayout)
        co_return;
    auto finishing = packageMoney_.finishPayout(ticketId);
    co_await std::move(finishing);
}

namespace {

// Names the customer in a recorded sentence: "customer Ann Lee", or "customer #12" when the name
// is blank or still the "…" placeholder.
QString customersHolder(const QString& name, std::int64_t id) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("…"))
        return QStringLiteral("customer #") + QString::number(id);
    return QStringLiteral("customer ") + trimmed;
}

// The sign is dropped, because the sentence around it says added or deducted: -1205 cents gives
// "$12.05". Cents are padded to two digits, so 5 becomes "05".
QString customersDollars(Money m) {
    const std::int64_t c = m.cents() < 0 ? -m.cents() : m.cents();
    return QStringLiteral("$") + QString::number(c / 100) + u'.' + QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

nlohmann::ordered_json packageStepData(const std::string& step, std::int64_t customerId, std::int64_t packageId,
                                       std::optional<Money> amount, std::optional<std::int64_t> qty) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["action"] = step;
    data["screen"] = "customers";
    data["customerId"] = customerId;
    data["customerPackageId"] = packageId;
    // Left out, not written as zero, when the step has no amount or no quantity.
    if (amount)
        data["amountCents"] = amount->cents();
    if (qty)
        data["qty"] = *qty;
    return data;
}

} // namespace

// Turns a refusal code from the primary into words for the user. An empty or unlisted code gets
// the general sentence at the end.
QString packageRefusalText(const QString& code) {
    if (code == u"card_not_active")
        return tr3("This package card is no longer active.", "此套卡目前非有效狀態。", "此套卡目前非有效状态。");
    if (code == u"negative_balance")
        return tr3("That would take the balance below zero.", "此調整會使餘額變成負數。", "此调整会使余额变成负数。");
    if (code == u"adjust_exceeds_original")
        return tr3("That would exceed the amount originally sold on this card.", "此調整會超過此卡原始銷售的總額度。",
                   "此调整会超过此卡原始销售的总额度。");
    if (code == u"reason_required")
        return tr3("A reason is required.", "請填寫原因。", "请填写原因。");
    if (code == u"card_reversal_amount_mismatch")
        return tr3("The terminal reversal already went through, but the amount no longer matches our records (a rate may have "
                   "changed mid-process). Contact support before retrying — do not reverse the card again.",
                   "刷卡機的退款/作廢已經執行，但金額與系統記錄不符（可能是費率在過程中變動）。請先聯絡支援人員，勿再次對此卡片操作刷卡機。",
                   "刷卡机的退款/作废已经执行，但金额与系统记录不符（可能是费率在过程中变动）。请先联系支持人员，勿再次对此卡片操作刷卡机。");
    if (code == u"card_already_redeemed")
        return tr3("This package has already been used, so it can't be voided. Use Refund for what is left.",
                   "這個套餐已經使用過，不能作廢。請用退款退回剩下的部分。", "这个套餐已经使用过，不能作废。请用退款退回剩下的部分。");
    if (code == u"card_conflict")
        return tr3("This package was just changed on another device. Nothing was changed here; refresh and try again.",
                   "這個套餐剛在另一台裝置被修改過。這次沒有任何變更，請重新整理後再試一次。",
                   "这个套餐刚在另一台设备被修改过。这次没有任何变更，请重新整理后再试一次。");
    if (code == u"permission_denied")
        return tr3("You don't have permission for this. Ask a manager to enter their PIN.", "你沒有這個操作的權限，請管理者輸入 PIN。",
                   "你没有这个操作的权限，请管理者输入 PIN。");
    if (code == u"operation_already_applied")
        return tr3("This was already recorded. Refresh to see it.", "這筆已經記過了，請重新整理查看。", "这笔已经记过了，请重新整理查看。");
    if (code == u"payout_not_available")
        return tr3("Card refund is no longer available for this order. Reopen the refund.", "此訂單已無法刷卡退款，請重新開啟退款。",
                   "此订单已无法刷卡退款，请重新开启退款。");
    if (code == u"payout_amount_mismatch")
        return tr3("The refund amount changed. Check it and try again.", "退款金額已變動，請確認後再試。", "退款金额已变动，请确认后再试。");
    if (code == u"deposit_reversal_pending")
        return tr3("Another refund of this bill is waiting to finish. Finish it first.", "這張帳單還有另一筆退款尚未完成，請先完成它。",
                   "这张账单还有另一笔退款尚未完成，请先完成它。");
    if (code == u"refund_exceeds_paid")
        return tr3("This refund is more than the customer paid for the package. Lower the amount.",
                   "退款金額超過顧客為這個套票付的錢，請調低金額。", "退款金额超过顾客为这个套票付的钱，请调低金额。");
    // packageDialogRefusal recognises this exact sentence as "no words of its own". If the wording
    // changes here in any language, it has to change there as well.
    return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。");
}

// Carries out an extend or an adjust and tells how it went. Success is recorded as a user action
// and toasted; a failure is filed and toasted in words. Neither leaves as an exception, so the
// calling flow ends normally in both cases.
QCoro::Task<> CustomersScreenViewModel::runPackageStep(std::int64_t packageId, std::function<QCoro::Task<>()> action,
                                                       std::string step, std::string sentence, std::optional<Money> amount,
                                                       std::optional<std::int64_t> qty) {
    const auto alive = alive_;
    // The services, the customer and the recorder are copied first: a step that ends after the
    // page has closed is still recorded or filed, and only the toast is left out.
    const ScreenServices services = services_;
    const std::int64_t customerId = selectedId_.value_or(0);
    const StoreCreditDialogViewModel::UserAction userAction = creditPorts_.userAction;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (userAction) {
            // The change has already been made, so a failure to record it must not be shown as a
            // failed step.
            try {
                userAction(packageStepData(step, customerId, packageId, amount, qty), sentence);
            } catch (...) {
            }
        }
        if (*alive && services.toast)
            services.toast->success(tr3("Done.", "已完成。", "已完成。"));
        co_return;
    }
    obs::ObsEventDraft draft =
        obs::failureEvent("PackageAdminActions._run failed (" + obs::errorTypeName(failure) + ")", failure);
    draft.context["reason"] = "package_op_failed";
    draft.context["customerPackageId"] = packageId;
    services.file(std::move(draft));
    // replyCode gives the refusal's code; a failure without a known one ends in the general
    // sentence.
    if (*alive && services.toast)
        services.toast->error(packageRefusalText(QString::fromStdString(network::replyCode(failure))));
}

// Asks for a date and sends the new expiry. Closing the picker ends the step with nothing sent.
QCoro::Task<> CustomersScreenViewModel::extendPackage(CustomerPackageDto package) {
    const auto alive = alive_;
    const QDate today = now().date();
    // The picker opens on the present expiry, or on today for a package without one.
    const QDate initial = package.expiresAt ? package.expiresAt->date() : today;
    PickDate pick = pickExtendDate_;
    KitDialogs* dialogs = services_.dialogs;
    if (!pick) {
        if (!dialogs)
            co_return;
        pick = [dialogs](QDate at, QDate first, QDate last) { return dialogs->pickDate(at, first, last); };
    }
    // The choice runs from 365 days back to 1825 days ahead, so a package can also be given an
    // earlier end.
    const std::optional<QDate> picked = co_await pick(initial, today.addDays(-365), today.addDays(1825));
    if (!picked || !*alive)
        co_return;
    // The new expiry is worked out from the old one and the picked day together, not from the day
    // alone.
    const QDateTime expiry = extendedExpiry(package.expiresAt, *picked);
    const std::optional<std::int64_t> actor = actorId_ ? actorId_() : std::nullopt;
    const ScreenServices s = services_;
    const PackageSourceFactory factory = packageSource_;
    const std::int64_t id = package.id;
    // Captures copies and not the view-model, so the request can finish after the page has closed.
    // The source is made when the step runs, inside runPackageStep's try, so a failure to make it
    // is reported like a refusal.
    std::function<QCoro::Task<>()> action = [s, factory, id, expiry, actor]() {
        std::shared_ptr<CustomerPackageSource> source =
            factory ? factory() : std::make_shared<CustomerPackageRepository>(s.requireClient());
        return [](std::shared_ptr<CustomerPackageSource> source, std::int64_t id, QDateTime expiry,
                  std::optional<std::int64_t> actor) -> QCoro::Task<> { co_await source->extend(id, expiry, actor); }(source, id, expiry,
                                                                                                                  actor);
    };
    // Composed before the request, while the customer's name can still be read from the directory.
    const std::string sentence = ("Extended package " + package.name + " for " + customersHolder(selectedCustomer() ? selectedCustomer()->customerName : QString(), selectedId_.value_or(0)) +
                                  " to " + expiry.toString(QStringLiteral("yyyy-MM-dd")))
                                     .toStdString();
    co_await runPackageStep(id, std::move(action), "package_extended", sentence, std::nullopt, std::nullopt);
}

// Asks for the adjustment in a sheet and sends it. The sheet is told whether this is a value card,
// and may answer with a change of sessions, of value or of both.
QCoro::Task<> CustomersScreenViewModel::adjustPackage(CustomerPackageDto package) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    QPointer<PackageAdjustSheetViewModel> sheet = new PackageAdjustSheetViewModel(services_, package.isValueCard(), this);
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("PackageAdjustSheet.qml"), customersDialogProperties(sheet));
    std::optional<PackageAdjustment> result;
    if (sheet) {
        // The result counts only when the sheet was closed with a yes; what was typed before a
        // cancel is dropped.
        if (answer.toBool())
            result = sheet->result();
        sheet->deleteLater();
    }
    if (!result || !*alive)
        co_return;
    const std::optional<std::int64_t> actor = actorId_ ? actorId_() : std::nullopt;
    const ScreenServices s = services_;
    const PackageSourceFactory factory = packageSource_;
    const std::int64_t id = package.id;
    const PackageAdjustment adjustment = *result;
    std::function<QCoro::Task<>()> action = [s, factory, id, adjustment, actor]() {
        std::shared_ptr<CustomerPackageSource> source =
            factory ? factory() : std::make_shared<CustomerPackageRepository>(s.requireClient());
        return [](std::shared_ptr<CustomerPackageSource> source, std::int64_t id, PackageAdjustment a,
                  std::optional<std::int64_t> actor) -> QCoro::Task<> {
            co_await source->adjust(id, a.reason, a.sessionsDelta, actor, a.valueDelta);
        }(source, id, adjustment, actor);
    };
    // Puts the changes into words, skipping any that is absent or zero. Sessions -1 and value +500
    // cents give " (removed 1 session, added $5.00)" at the end of the sentence.
    QStringList parts;
    if (adjustment.sessionsDelta && *adjustment.sessionsDelta != 0) {
        // The size without its sign, as the word in front already tells the direction; it also
        // picks "session" for 1 and "sessions" for more.
        const std::int64_t n = *adjustment.sessionsDelta < 0 ? -*adjustment.sessionsDelta : *adjustment.sessionsDelta;
        parts << QStringLiteral("%1 %2 %3").arg(*adjustment.sessionsDelta > 0 ? QStringLiteral("added") : QStringLiteral("removed"))
                     .arg(n)
                     .arg(n == 1 ? QStringLiteral("session") : QStringLiteral("sessions"));
    }
    if (adjustment.valueDelta && adjustment.valueDelta->cents() != 0)
        parts << (adjustment.valueDelta->isPositive() ? QStringLiteral("added ") : QStringLiteral("deducted ")) +
                     customersDollars(*adjustment.valueDelta);
    QString sentence = QStringLiteral("Adjusted package ") + package.name + QStringLiteral(" for ") +
                       customersHolder(selectedCustomer() ? selectedCustomer()->customerName : QString(), selectedId_.value_or(0));
    if (!parts.isEmpty())
        sentence += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
    co_await runPackageStep(id, std::move(action), "package_adjusted", sentence.toStdString(), adjustment.valueDelta,
                            adjustment.sessionsDelta);
}

namespace {

// The words of a refusal the refund dialog shows: the hold's holder, else the bar's table; empty for
// a code without words of its own.
QString packageDialogRefusal(const std::function<std::optional<QString>(const std::exception_ptr&)>& holdMessage,
                             std::exception_ptr failure) {
    // A hold message is tried first because it can name who holds the ticket, which the plain code
    // cannot.
    if (holdMessage)
        if (std::optional<QString> hold = holdMessage(failure))
            return *hold;
    const QString code = QString::fromStdString(network::replyCode(failure));
    if (code.isEmpty())
        return {};
    const QString text = packageRefusalText(code);
    // The table answers unknown codes with its general sentence, so equality with it means the
    // code has no words of its own. Both sides go through tr3, so the comparison works in each
    // language.
    return text == tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。") ? QString() : text;
}

// A free function, so that after the wait it uses its own parameters and not the view-model. Empty
// comes back for a cancel, for missing dialogs and for a page already gone.
QCoro::Task<std::optional<PackageRefundChoice>> showPackageRefundDialog(
    ScreenServices services, network::MoneyFailureNotifier* failures, QPointer<QObject> parent,
    std::function<std::optional<QString>(const std::exception_ptr&)> holdMessage, PackageRefundPreviewDto opening,
    PackageRefundDialogViewModel::Preview preview) {
    KitDialogs* dialogs = services.dialogs;
    if (!dialogs || !parent)
        co_return std::nullopt;
    PackageRefundDialogViewModel::RefusalText refusal = [holdMessage](std::exception_ptr e) {
        return packageDialogRefusal(holdMessage, std::move(e));
    };
    // A child of the page's object, so it goes when the page does; the guarded pointer is then
    // null and the answer is empty.
    QPointer<PackageRefundDialogViewModel> dialog =
        new PackageRefundDialogViewModel(services, std::move(opening), std::move(preview), std::move(refusal), failures, parent);
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("PackageRefundDialog.qml"), customersDialogProperties(dialog));
    std::optional<PackageRefundChoice> choice;
    if (dialog) {
        if (answer.toBool())
            choice = dialog->result();
        dialog->deleteLater();
    }
    co_return choice;
}

// Gives the reason typed for a void. An empty optional means the void was not confirmed, so
// nothing may be voided on it.
QCoro::Task<std::optional<QString>> showPackageVoidDialog(KitDialogs* dialogs, QPointer<QObject> parent,
                                                         std::optional<Money> giveBack, QStringList lines) {
    if (!dialogs || !parent)
        co_return std::nullopt;
    QPointer<PackageVoidDialogViewModel> dialog = new PackageVoidDialogViewModel(giveBack, std::move(lines), parent);
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("PackageVoidDialog.qml"), customersDialogProperties(dialog));
    std::optional<QString> reason;
    if (dialog) {
        if (answer.toBool())
            reason = dialog->result();
        dialog->deleteLater();
    }
    co_return reason;
}

QCoro::Task<bool> showPackageCommitFailed(KitDialogs* dialogs, QString text, bool canDiscard) {
    if (!dialogs)
        co_return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("text"), text);
    properties.insert(QStringLiteral("canDiscard"), canDiscard);
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("PackageCommitFailedDialog.qml"), properties);
    // A dialog closed without an answer gives an invalid variant, which counts as no.
    co_return answer.isValid() && answer.toBool();
}

// Asks what to do with a refund that is not recorded yet. Only the exact answers "record" and
// "discard" act; closing the dialog or any other answer means cancel, which leaves the record as
// it is.
QCoro::Task<PackageRecordChoice> showPackageRecordChoice(KitDialogs* dialogs, QString text, bool canDiscard,
                                                         std::optional<QString> recordLabel) {
    if (!dialogs)
        co_return PackageRecordChoice::cancel;
    QVariantMap properties;
    properties.insert(QStringLiteral("text"), text);
    properties.insert(QStringLiteral("canDiscard"), canDiscard);
    properties.insert(QStringLiteral("recordLabel"), recordLabel.value_or(QString()));
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("PackageRecordDialog.qml"), properties);
    const QString choice = answer.toString();
    if (choice == QLatin1String("record"))
        co_return PackageRecordChoice::record;
    if (choice == QLatin1String("discard"))
        co_return PackageRecordChoice::discard;
    co_return PackageRecordChoice::cancel;
}

// Without dialogs nobody can agree, so the answer is no.
QCoro::Task<bool> confirmPackageStep(KitDialogs* dialogs, QString title, QString message, QString confirmLabel,
                                     QString icon) {
    if (!dialogs)
        co_return false;
    const bool confirmed =
        co_await dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirmLabel), QString(), true, std::move(icon));
    co_return confirmed;
}

} // namespace

// Puts together what one reversal runs on. It starts from the supplied money ports and adds the
// page's dialogs, toasts and reports. canAdjust, staffId, userAction and timers are filled in only
// when missing; the source, the dialogs and the toasts set here replace what was supplied.
PackageReversalPorts CustomersScreenViewModel::reversalPorts() {
    PackageReversalPorts p = packageMoney_.reversal ? packageMoney_.reversal() : PackageReversalPorts{};
    const ScreenServices s = services_;
    p.source = packageSource_ ? packageSource_() : std::make_shared<CustomerPackageRepository>(s.requireClient());
    // Without a staff gate the primary alone decides who may.
    if (!p.canAdjust)
        p.canAdjust = [] { return true; };
    if (!p.staffId)
        p.staffId = actorId_;
    network::MoneyFailureNotifier* failures = creditPorts_.failures;
    // The functions below capture this guarded pointer, the dialogs, the toast and copies, but not
    // the view-model directly, because a reversal can still be running when the page closes.
    const QPointer<QObject> parent = this;
    const auto holdMessage = p.holdMessage;
    p.refundDialog = [s, failures, parent, holdMessage](PackageRefundPreviewDto opening, PackageRefundDialogViewModel::Preview preview) {
        return showPackageRefundDialog(s, failures, parent, holdMessage, std::move(opening), std::move(preview));
    };
    KitDialogs* dialogs = services_.dialogs;
    p.voidDialog = [dialogs, parent](std::optional<Money> giveBack, QStringList lines) {
        return showPackageVoidDialog(dialogs, parent, giveBack, std::move(lines));
    };
    // Opens a waiting dialog and returns the function that closes it. Where it cannot open, that
    // function is empty, so it has to be tested before it is called.
    p.showLoading = [dialogs, parent]() -> std::function<void()> {
        if (!dialogs || !parent)
            return {};
        // The dialog goes with its holder.
        QPointer<QObject> holder = new QObject(parent.data());
        QVariantMap properties;
        properties.insert(QStringLiteral("vm"), QVariant::fromValue(holder.data()));
        utils::detach(dialogs->showAt(customerDialogUrl("PackageLoadingDialog.qml"), properties), {});
        // The pointer is guarded, so calling this twice, or after the page has gone, does nothing.
        return [holder] {
            if (holder)
                delete holder.data();
        };
    };
    p.confirm = [dialogs](QString title, QString message, QString confirmLabel, QString icon) {
        return confirmPackageStep(dialogs, std::move(title), std::move(message), std::move(confirmLabel), std::move(icon));
    };
    p.commitFailed = [dialogs](QString text, bool canDiscard) { return showPackageCommitFailed(dialogs, std::move(text), canDiscard); };
    p.askRecord = [dialogs](QString text, bool canDiscard, std::optional<QString> label) {
        return showPackageRecordChoice(dialogs, std::move(text), canDiscard, std::move(label));
    };
    const QPointer<AppToast> toast = services_.toast;
    p.toastSuccess = [toast](QString t) {
        if (toast)
            toast->success(t);
    };
    p.toastError = [toast](QString t) {
        if (toast)
            toast->error(t);
    };
    p.toastWarning = [toast](QString t) {
        if (toast)
            toast->warning(t);
    };
    // The notifier gets the failure classified under its operation. Only without a notifier does a
    // toast with the general sentence stand in, so the user is not told twice.
    p.moneyFailure = [failures, toast](std::exception_ptr failure, std::string operation) {
        if (failures)
            failures->report(network::classifyMoneyFailure(failure, operation));
        else if (toast)
            toast->error(packageRefusalText(QString()));
    };
    const auto alive = alive_;
    // Reads the shared flag and no member, so the flow may ask after the view-model has been
    // destroyed.
    p.mounted = [alive] { return *alive; };
    if (!p.userAction)
        p.userAction = creditPorts_.userAction;
    p.report = [s](obs::ObsEventDraft draft) { s.file(std::move(draft)); };
    if (!p.timers)
        p.timers = services_.timers;
    return p;
}

// Hands one package to the reversal flow. The customer's id and name are fixed at the start, so
// the reversal keeps its customer when another is selected; the name is empty if the row is not in
// the directory.
QCoro::Task<> CustomersScreenViewModel::reversePackage(CustomerPackageDto package, QString kind) {
    PackageReversalTarget target;
    target.package = std::move(package);
    target.customerId = selectedId_.value_or(0);
    target.customerName = selectedCustomer() ? selectedCustomer()->customerName : QString();
    auto running = runPackageReversal(reversalPorts(), std::move(target), std::move(kind));
    co_await std::move(running);
}
// Opens or closes a package's ledger. The entry in ledgers_ is itself the open state, which
// packagesView and readTicketBlocks both read, so there is no separate flag to keep in step.
void CustomersScreenViewModel::togglePackage(qint64 packageId) {
    const auto open = ledgers_.find(packageId);
    if (open != ledgers_.end()) {
        // Erased from the map before notify, so the row is drawn closed at once, while the query
        // itself is deleted later.
        open->second->deleteLater();
        ledgers_.erase(open);
        notify();
        return;
    }
    auto* ledger = new QueryOf<std::vector<CustomerPackageTxnDto>>(QStringLiteral("customerPackageLedger"), this);
    const ScreenServices s = services_;
    const PackageSourceFactory factory = packageSource_;
    const std::int64_t id = packageId;
    ledger->setFetch([s, factory, id]() {
        return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(factory)> factory,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CustomerPackageTxnDto>> {
            std::shared_ptr<CustomerPackageSource> source =
                factory ? factory() : std::make_shared<CustomerPackageRepository>(s.requireClient());
            co_return co_await source->transactions(id);
        }(s, factory, id);
    });
    // An open ledger follows package changes, so an adjustment or refund shows in its entries
    // without closing and opening the row.
    ledger->watch(services_, {models::DataDomain::packages});
    connect(ledger, &Query::changed, this, &CustomersScreenViewModel::notify);
    // Stored before the calls below: readTicketBlocks looks only at packages with a ledger, and
    // would otherwise pass over the one just opened.
    ledgers_[packageId] = ledger;
    ledger->reload();
    readTicketBlocks();
    notify();
}

} // namespace glimmerpad::customers
