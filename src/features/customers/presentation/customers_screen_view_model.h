#pragma once

#include "features/customers/data/customer_booking_handoff.h"
#include "features/customers/data/customer_export.h"
#include "features/customers/data/customer_list_logic.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/presentation/keyed_rows_model.h"
#include "features/customers/presentation/package_action_bar.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "features/customers/presentation/store_credit_dialog_view_model.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_store_settings.h"
#include "features/customers/presentation/customer_activity_view_model.h"
#include "features/customers/presentation/customer_detail_head.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customer_overview_view_model.h"
#include "features/customers/presentation/customer_profile_view_model.h"
#include "features/customers/presentation/customer_rows_model.h"
#include "features/customers/presentation/customer_visits_view_model.h"
#include "shared/ui/changed_property_notifier.h"
#include "shared/ui/paged_list.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad {
class CardReversalHoldNoteModel;
}

namespace glimmerpad::customers {

// The customer directory: the whole list read once, searched, split into tabs, filtered, sorted and
// paged on the device; one customer's detail beside it with its notes. The filter and export
// drawers and the note, profile, archive and activity dialogs are their own view-models, opened on
// the dialog host (`ScreenServices::dialogs`) and answering what the screen takes from them; each
// is this object's child, so a dialog still open goes with the screen. QML binds and forwards taps.
class CustomersScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(glimmerpad::Query* directoryQuery READ directoryQuery CONSTANT)
    Q_PROPERTY(glimmerpad::customers::CustomerRowsModel* pageRows READ pageRows CONSTANT)
    Q_PROPERTY(glimmerpad::customers::CustomerRowsModel* masterRows READ masterRows CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(int sort READ sort NOTIFY sortChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortLabelChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY sortOptionsChanged)
    Q_PROPERTY(int filterCount READ filterCount NOTIFY filterCountChanged)
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY filterChipsChanged)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QVariantList masterTabs READ masterTabs NOTIFY masterTabsChanged)
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY bodyStateChanged)
    Q_PROPERTY(QString stateTitle READ stateTitle NOTIFY stateTitleChanged)
    Q_PROPERTY(QString stateBody READ stateBody NOTIFY stateBodyChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY noMatchChanged)
    Q_PROPERTY(QString listKey READ listKey NOTIFY listKeyChanged)
    Q_PROPERTY(QString paginationText READ paginationText NOTIFY paginationTextChanged)
    Q_PROPERTY(glimmerpad::PagedList* pages READ pages CONSTANT)
    Q_PROPERTY(bool canExport READ canExport NOTIFY canExportChanged)
    // The detail pane.
    Q_PROPERTY(qint64 selectedId READ selectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedIdChanged)
    Q_PROPERTY(QString detailState READ detailState NOTIFY detailStateChanged)
    Q_PROPERTY(glimmerpad::customers::CustomerDetailHead* detailHead READ detailHead CONSTANT)
    Q_PROPERTY(QString alertBanner READ alertBanner NOTIFY alertBannerChanged)
    Q_PROPERTY(QVariantList notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(int detailTab READ detailTab NOTIFY detailTabChanged)
    Q_PROPERTY(glimmerpad::customers::CustomerVisitsViewModel* visits READ visits CONSTANT)
    Q_PROPERTY(glimmerpad::customers::CustomerOverviewViewModel* overview READ overview CONSTANT)
    Q_PROPERTY(glimmerpad::customers::CustomerActivityViewModel* activity READ activity CONSTANT)
    Q_PROPERTY(glimmerpad::customers::CustomerProfileViewModel* profileEdit READ profileEdit CONSTANT)
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled NOTIFY appointmentsEnabledChanged)
    Q_PROPERTY(bool bookingBusy READ bookingBusy NOTIFY bookingBusyChanged)
    Q_PROPERTY(QVariantMap membershipView READ membershipView NOTIFY membershipViewChanged)
    Q_PROPERTY(QVariantMap packagesView READ packagesView NOTIFY packagesViewChanged)
    // The packages tab's rows (those of packagesView), kept row by row so that a change redraws
    // only the rows it touched.
    Q_PROPERTY(glimmerpad::customers::KeyedRowsModel* packageRows READ packageRows CONSTANT)

public:
    // Where an export is written: the folder, the file name and the bytes. Throws on failure.
    using SaveExport = std::function<void(const QString& folder, const QString& fileName, const QByteArray& bytes)>;

    explicit CustomersScreenViewModel(ScreenServices services, QObject* parent = nullptr);
    ~CustomersScreenViewModel() override;

    // Whether the signed-in staff member may export; read at each rebuild. Without one: no.
    void setExportPermission(std::function<bool()> can) { canExport_ = std::move(can); }
    // Runs an action under store credit management: at once when the signed-in staff may, else
    // after a manager's PIN, the grant lasting as long as the action; false when refused.
    using WithPermission = std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()> action)>;
    void setCreditPermission(WithPermission with) { creditPermission_ = std::move(with); }
    void setStoreCreditPorts(StoreCreditDialogViewModel::Ports ports) { creditPorts_ = std::move(ports); }
    // The package actions: the manager permission for package changes (as for store credit), the
    // signed-in staff member's id, the day picker of an extension, and what this device knows of a
    // package's money back (nothing pending when unset).
    void setPackagePermission(WithPermission with) { packagePermission_ = std::move(with); }
    void setActorId(std::function<std::optional<std::int64_t>()> actor) { actorId_ = std::move(actor); }
    using PickDate = std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last)>;
    void setPickExtendDate(PickDate pick) { pickExtendDate_ = std::move(pick); }
    void setPackageFacts(std::function<PackageBarFacts(const CustomerPackageDto&)> facts) { packageFacts_ = std::move(facts); }
    // The money-back side of the bar: the reversal flow's device ports (terminal, card journal,
    // holds, PIN and pending records; the screen adds its dialogs and toasts), the finisher of a
    // payout left pending on the sale ticket, and the sale ticket's block.
    struct PackageMoneyPorts {
        std::function<PackageReversalPorts()> reversal;
        std::function<QCoro::Task<>(std::int64_t ticketId)> finishPayout;
        std::function<QCoro::Task<PackageTicketBlock>(std::int64_t ticketId)> ticketBlock;
        // A manager's clear of a stale hold on the sale ticket (true when cleared), and the names
        // of the devices a hold names.
        std::function<QCoro::Task<bool>(models::CardReversalHoldDto hold)> clearHold;
        std::function<std::optional<QString>(const QString& deviceId)> deviceName;
    };
    void setPackageMoney(PackageMoneyPorts ports) { packageMoney_ = std::move(ports); }
    // Holds what must live as long as the screen (a subscription of the module's).
    void keep(std::shared_ptr<void> held) { held_.push_back(std::move(held)); }
    void setSaveExport(SaveExport save) { saveExport_ = std::move(save); }
    // Before a new customer with a phone is saved: true to go on (no other customer on that number,
    // or staff said it is a different person), false when staff went back. Without one: go on.
    using ConfirmSamePhone = std::function<QCoro::Task<bool>(std::optional<QString> phone)>;
    void setConfirmSamePhone(ConfirmSamePhone confirm) { confirmSamePhone_ = std::move(confirm); }
    void setInitialCustomer(std::optional<qint64> id);
    // The checks before a customer is booked: the blacklist warning, the allergies, the notes. Without
    // them the booking goes ahead unchecked.
    void setAlertPorts(CustomerAlertPorts ports) { alertPorts_ = std::move(ports); }
    // The booking form; without one, booking does nothing.
    void setOpenBooking(OpenBooking open) { openBooking_ = std::move(open); }
    // Whether the appointment module is on; read at each use. Without one: on.
    void setAppointmentsEnabled(std::function<bool()> enabled);
    // After a change of a customer's alert notes: the cart, when it holds that customer, takes the
    // new alerts. Started without waiting for it.
    void setCartAlertSync(std::function<void(qint64 customerId)> sync) { cartAlertSync_ = std::move(sync); }

    Query* directoryQuery() const { return directoryQuery_; }
    CustomerRowsModel* pageRows() const { return pageRows_; }
    CustomerRowsModel* masterRows() const { return masterRows_; }
    QString query() const { return query_; }
    int tab() const { return int(tab_); }
    int sort() const { return int(sort_); }
    QString sortLabel() const;
    QVariantList sortOptions() const;
    int filterCount() const { return filters_.activeCount(); }
    QVariantList filterChips() const;
    QVariantList tabs() const;
    QVariantList masterTabs() const;
    QString bodyState() const;
    QString stateTitle() const;
    QString stateBody() const;
    bool noMatch() const;
    QString listKey() const;
    // Where the page stands ("21–25 of 25"; "0-0 of 0" for a store without customers).
    QString paginationText() const;
    // The table's pages (the narrow list beside a customer's detail shows every row).
    PagedList* pages() const { return pages_; }
    bool canExport() const { return canExport_ && canExport_(); }

    qint64 selectedId() const { return selectedId_.value_or(-1); }
    bool hasSelection() const { return selectedId_.has_value(); }
    // The ticket list's arguments that show the selected customer's tickets: its id and name.
    Q_INVOKABLE QVariantMap ticketsOfSelected() const;
    QString detailState() const;
    // The selected customer's detail as the dialogs take it; empty without one.
    QVariantMap detail() const;
    // The same, as the detail pane shows it.
    CustomerDetailHead* detailHead() const { return detailHead_; }
    QString alertBanner() const;
    QVariantList notes() const;
    int detailTab() const { return detailTab_; }
    CustomerVisitsViewModel* visits() const { return visits_; }
    CustomerOverviewViewModel* overview() const { return overview_; }
    CustomerActivityViewModel* activity() const { return activity_; }
    CustomerProfileViewModel* profileEdit() const { return profileEdit_; }
    bool appointmentsEnabled() const { return !appointmentsEnabled_ || appointmentsEnabled_(); }
    bool bookingBusy() const { return bookingBusy_; }
    // The membership tab: the tier ladder with the customer's place on it, and the benefits.
    QVariantMap membershipView() const;
    // The store credit card of the packages tab: the balance and its latest ledger rows.
    // The packages card of the packages tab: state ("loading", "error", "unavailable", "empty",
    // "rows") and the rows, usable packages first, then used-up ones, then the rest.
    QVariantMap packagesView() const;
    KeyedRowsModel* packageRows() const { return packageRows_; }
    // Opens or closes a package row's action bar and ledger; the ledger reads on opening and again
    // whenever the packages change.
    Q_INVOKABLE void togglePackage(qint64 packageId);
    // A chip of a package's action bar: "extend" or "adjust"; one action of a package at a time.
    Q_INVOKABLE void packageAction(qint64 packageId, const QString& chip);
    // Every package session the selected customer has used, in a dialog.
    Q_INVOKABLE void openPackageUsage();
    bool packageBusy(std::int64_t packageId) const { return busyPackages_.count(packageId) > 0; }
    // The bars read again (a pending record was saved or cleared).
    // Redraws the bars and reads the open packages' sale ticket blocks again.
    void refreshPackageBars();
    bool packageExpanded(std::int64_t packageId) const { return ledgers_.count(packageId) > 0; }
    // Where the customer's packages are read; the primary's package routes when not set.
    using PackageSourceFactory = std::function<std::shared_ptr<CustomerPackageSource>()>;
    void setPackageSource(PackageSourceFactory factory) { packageSource_ = std::move(factory); }
    // The store's loyalty settings (earn rate, on); none until the store settings are known.
    struct LoyaltyConfig {
        double earnPointsPerDollar = 1;
        bool enabled = false;
    };
    void setLoyaltyConfig(std::function<std::optional<LoyaltyConfig>()> config) { loyaltyConfig_ = std::move(config); }

    // The folder the export drawer starts with: the one staff last typed there.
    QString exportFolder() const { return exportFolder_; }
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }

    // The list view.
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void clearSearch() { setQuery({}); }
    Q_INVOKABLE void setTab(int tab);
    Q_INVOKABLE void setSort(int sort);
    Q_INVOKABLE void select(qint64 customerId);
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void setDetailTab(int tab);
    Q_INVOKABLE void removeChip(const QString& key);
    Q_INVOKABLE void clearAllFilters();

    // The drawers and dialogs, each on the dialog host; none opens without one. The filter drawer
    // reads the store's tiers first.
    Q_INVOKABLE void openFilter();
    Q_INVOKABLE void openExport();
    // -1 for a new note.
    Q_INVOKABLE void openNote(qint64 noteId = -1);
    Q_INVOKABLE void openNewCustomer();
    Q_INVOKABLE void openArchive();
    // The store credit dialog of the selected customer, once its permission is confirmed.
    Q_INVOKABLE void openStoreCredit();
    bool storeCreditShown() const { return creditShown_; }

    // The detail's actions: book, check in (walk-in), book with a package, the activity log.
    Q_INVOKABLE void bookAppointment() { handOffToBooking(BookingMode::appointment, std::nullopt); }
    Q_INVOKABLE void checkIn() { handOffToBooking(BookingMode::walkin, std::nullopt); }
    Q_INVOKABLE void bookWithPackage(qint64 packageId) { handOffToBooking(BookingMode::appointment, packageId); }
    Q_INVOKABLE void openActivity();
    Q_INVOKABLE void openEditProfile();

    // The flows themselves, awaitable by tests. Each goes on after a wait only while its screen is
    // still shown.
    QCoro::Task<> exportNow(CustomerExportRequest request);
    // Creates the customer of the new-customer form (after the same-phone check), then shows it
    // first in the list, selected.
    QCoro::Task<ProfileCreateOutcome> createCustomer(CustomerProfileDraft draft);
    // The booking hand-off: the customer's alert notes (at most 5 s; without them the booking goes
    // ahead unchecked), the alert chain, then the booking form. False when it stopped before the form.
    QCoro::Task<bool> handOffToBooking(BookingMode mode, std::optional<qint64> packageId);

    // The visible list of the current view (every page), as the export and tests see it.
    const std::vector<const CustomerMembershipDto*>& visible() const { return visible_; }
    std::optional<qint64> pinnedId() const { return pinnedId_; }

signals:
    // After any change of the screen's state: the overview reads it again.
    void changed();
    // One signal per shown value, emitted only when it changed (shared/ui/changed_property_notifier.h).
    void queryChanged();
    void tabChanged();
    void sortChanged();
    void sortLabelChanged();
    void sortOptionsChanged();
    void filterCountChanged();
    void filterChipsChanged();
    void tabsChanged();
    void masterTabsChanged();
    void bodyStateChanged();
    void stateTitleChanged();
    void stateBodyChanged();
    void noMatchChanged();
    void listKeyChanged();
    void paginationTextChanged();
    void canExportChanged();
    void selectedIdChanged();
    void detailStateChanged();
    void alertBannerChanged();
    void notesChanged();
    void detailTabChanged();
    void appointmentsEnabledChanged();
    void bookingBusyChanged();
    void membershipViewChanged();
    void packagesViewChanged();

private:
    // Tells the screen the values that moved, then the overview.
    void notify();
    // The drawers and dialogs: each opens its view-model on the dialog host and takes its answer.
    QCoro::Task<> filterFlow();
    QCoro::Task<> exportFlow();
    QCoro::Task<> noteFlow(qint64 noteId);
    QCoro::Task<> profileFlow();
    QCoro::Task<> archiveFlow();
    QCoro::Task<> storeCreditFlow();
    QCoro::Task<> packageUsageFlow(std::int64_t customerId);
    QCoro::Task<> packageActionFlow(CustomerPackageDto package, QString chip);
    QCoro::Task<> extendPackage(CustomerPackageDto package);
    QCoro::Task<> adjustPackage(CustomerPackageDto package);
    QCoro::Task<> reversePackage(CustomerPackageDto package, QString kind);
    QCoro::Task<> finishPackagePayout(std::int64_t ticketId);
    QCoro::Task<> readTicketBlock(std::int64_t ticketId);
    void readTicketBlocks();
    PackageBarFacts barFactsOf(const CustomerPackageDto& package) const;
    PackageReversalPorts reversalPorts();
    QCoro::Task<> runPackageStep(std::int64_t packageId, std::function<QCoro::Task<>()> action, std::string step,
                                 std::string sentence, std::optional<Money> amount, std::optional<std::int64_t> qty);
    QCoro::Task<> storeCreditDialog(std::int64_t customerId, QString name, Money balance);
    QCoro::Task<> activityFlow();
    void rebuild();
    void setView(const std::function<void()>& change);
    QDateTime now() const { return services_.now(); }
    bool hasDirectory() const { return directory_ != nullptr; }
    const CustomerMembershipDto* selectedCustomer() const;
    void report(const char* reason, std::exception_ptr error) const;
    void toastError(const QString& text) const;
    void toastSuccess(const QString& text) const;
    std::shared_ptr<CustomerMembershipRepository> membership() const;
    void watchNotes();
    // The overview's and the packages tab's read of the selected customer's packages.
    void ensurePackages();
    QCoro::Task<std::vector<CustomerNoteDto>> alertNotes(qint64 customerId);

    ScreenServices services_;
    QueryOf<std::vector<CustomerMembershipDto>>* directoryQuery_;
    QueryOf<std::vector<CustomerNoteDto>>* notesQuery_;
    CustomerRowsModel* pageRows_;
    PagedList* pages_;
    CustomerRowsModel* masterRows_;
    CustomerVisitsViewModel* visits_;
    CustomerActivityViewModel* activity_;
    CustomerOverviewViewModel* overview_ = nullptr;
    CustomerProfileViewModel* profileEdit_;
    CustomerDetailHead* detailHead_;
    CustomerAlertPorts alertPorts_;
    OpenBooking openBooking_;
    std::function<bool()> appointmentsEnabled_;
    std::function<void(qint64)> cartAlertSync_;
    bool bookingBusy_ = false;
    QueryOf<std::vector<models::MembershipTierDto>>* tiersQuery_;
    std::function<std::optional<LoyaltyConfig>()> loyaltyConfig_;
    // The store's loyalty and appointment switches, read when the screen opens.
    QueryOf<CustomerStoreSettings>* settingsQuery_;
    QueryOf<std::vector<CustomerPackageDto>>* packagesQuery_;
    std::optional<qint64> packagesFor_;
    PackageSourceFactory packageSource_;
    // The ledgers of the expanded package rows, by package id.
    std::map<std::int64_t, QueryOf<std::vector<CustomerPackageTxnDto>>*> ledgers_;
    std::function<bool()> canExport_;
    SaveExport saveExport_;
    ConfirmSamePhone confirmSamePhone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    WithPermission creditPermission_;
    StoreCreditDialogViewModel::Ports creditPorts_;
    bool creditShown_ = false;
    WithPermission packagePermission_;
    std::function<std::optional<std::int64_t>()> actorId_;
    PickDate pickExtendDate_;
    std::function<PackageBarFacts(const CustomerPackageDto&)> packageFacts_;
    std::set<std::int64_t> busyPackages_;
    PackageMoneyPorts packageMoney_;
    // The sale tickets' blocks as last read: none while a read runs or after it failed.
    struct TicketBlockRead {
        bool loading = true;
        std::optional<PackageTicketBlock> block;
    };
    std::map<std::int64_t, TicketBlockRead> ticketBlocks_;
    // The hold notes of the sale tickets, made on first use.
    std::map<std::int64_t, CardReversalHoldNoteModel*> holdNotes_;
    CardReversalHoldNoteModel* holdNoteFor(std::int64_t ticketId);
    std::vector<std::shared_ptr<void>> held_;
    KeyedRowsModel* packageRows_ = new KeyedRowsModel(this);

    std::shared_ptr<const std::vector<CustomerMembershipDto>> directory_;
    // Counted once per directory read: searching and filtering never change them.
    std::optional<CustomerTabCounts> counts_;
    // The directory in the current sort order, made again only when the directory or the sort changes.
    std::vector<const CustomerMembershipDto*> sorted_;
    std::optional<CustomerSort> sortedBy_;
    std::vector<const CustomerMembershipDto*> visible_;
    QString query_;
    CustomerListTab tab_ = CustomerListTab::all;
    CustomerListFilters filters_;
    CustomerSort sort_ = CustomerSort::lastVisitNewest;
    std::optional<qint64> selectedId_;
    std::optional<qint64> pinnedId_;
    int viewGeneration_ = 0;
    int detailTab_ = 0;
    std::optional<qint64> notesFor_;

    QString exportFolder_;
    // One of each at a time.
    bool filterShown_ = false;
    bool exportShown_ = false;
    bool noteShown_ = false;
    bool profileShown_ = false;
    bool archiveShown_ = false;
    bool activityShown_ = false;
    ChangedPropertyNotifier shownValues_{this};
};

// Writes the export into the folder beside its name and renames it into place
// once whole, replacing a file of the same name; a failed write leaves that file as it was. Throws
// std::runtime_error when it cannot.
void saveExportToFolder(const QString& folder, const QString& fileName, const QByteArray& bytes);

} // namespace glimmerpad::customers
