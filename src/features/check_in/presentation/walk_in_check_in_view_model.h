/*
 * Keeps the state of one walk-in check-in screen and shows it to QML through read-only properties,
 * so QML acts on it by calling the invokable methods. Apart from the constant package panel, the
 * properties share one signal, changed(). The chosen customer, the picked services and the
 * submitting flag are the state that the inline getters derive their answers from. Repositories,
 * dialogs, navigation and breadcrumbs come in through Deps as pointers and callbacks. The longer
 * steps are also offered as tasks, which C++ callers can await.
 */
#pragma once

#include "core/models/customer_package.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/check_in/data/checkin_history.h"
#include "features/check_in/data/walk_in_check_in.h"
#include "features/check_in/data/walk_in_step_log.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
// A forward declaration is enough here because the header uses only pointers, but moc needs the
// full type for the packagePanel property, hence Q_MOC_INCLUDE in the class.
class CustomerRedeemablePackagesPanelModel;
class PackageRedeemChipModel;
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}

namespace glimmerpad::checkin {

// The walk-in check-in: who the visit is for (a customer found by search, one added on the spot,
// or the walk-in guest), the services with their staff, and "Add to Waiting".
class WalkInCheckInViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_MOC_INCLUDE("features/customers/presentation/customer_packages.h")
    Q_PROPERTY(QString search READ search NOTIFY changed)
    Q_PROPERTY(int customerState READ customerState NOTIFY changed)
    Q_PROPERTY(QString customerError READ customerError NOTIFY changed)
    Q_PROPERTY(QVariantList customers READ customers NOTIFY changed)
    Q_PROPERTY(bool walkInSelected READ walkInSelected NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QVariantList services READ services NOTIFY changed)
    Q_PROPERTY(QVariantList selectedRows READ selectedRows NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString ctaText READ ctaText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    // The history panel under the selected customer's tile.
    Q_PROPERTY(int historyState READ historyState NOTIFY changed)
    Q_PROPERTY(QVariantList historyVisits READ historyVisits NOTIFY changed)
    Q_PROPERTY(QVariantList historyFrequent READ historyFrequent NOTIFY changed)
    Q_PROPERTY(QStringList historyStaff READ historyStaff NOTIFY changed)
    // The customer's package cards (a real customer only).
    Q_PROPERTY(bool showPackages READ showPackages NOTIFY changed)
    Q_PROPERTY(glimmerpad::CustomerRedeemablePackagesPanelModel* packagePanel READ packagePanel CONSTANT)

public:
    // The customerState property hands these to QML as plain ints, so renumbering a value changes
    // what a QML comparison with a number sees.
    enum CustomerState { Loading = 0, Failed = 1, Empty = 2, Rows = 3 };
    Q_ENUM(CustomerState)
    enum HistoryState { HistoryNone = 0, HistoryLoading = 1, HistoryFailed = 2, HistoryReady = 3 };
    Q_ENUM(HistoryState)

    using PackagesLoader = std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)>;
    using SpendLoader = std::function<QCoro::Task<models::CustomerSpendSummaryDto>(std::int64_t customerId)>;

    // The raw pointers are borrowed and must outlive the view-model. Callbacks may be empty: the
    // factory leaves userAction and step unset when their ports are unset, so test them before a
    // call.
    struct Deps {
        std::shared_ptr<FrontDeskRepository> repository;
        std::shared_ptr<CheckInRepository> checkIn;
        std::function<std::string()> newKey;
        customers::CustomerDialogPorts* customerDialogs = nullptr;
        // Points at a slot kept outside the view-model, so a tab written here is still there after
        // this screen has gone.
        std::optional<QString>* pendingQueueTab = nullptr;
        std::function<void(const QString& route, const QVariant& argument)> go;
        std::function<QCoro::Task<std::optional<std::int64_t>>(QString title, std::optional<std::int64_t> current)>
            pickStaff;
        std::optional<std::int64_t> initialCustomer;
        // The customer's packages (fails when the primary serves none: no cards then) and their
        // spend summary for the history panel.
        PackagesLoader packages;
        SpendLoader spendSummary;
        // The user-action breadcrumb of the check-in screen: action name and, for some, an id.
        std::function<void(const std::string& action, std::optional<std::int64_t> value)> userAction;
        // The operation breadcrumb of a completed step.
        std::function<void(const WalkInStep& step)> step;
    };

    // With a parent, Qt deletes the view-model along with it; without one, the caller has to
    // delete it.
    WalkInCheckInViewModel(std::shared_ptr<const ScreenServices> services, Deps deps, QObject* parent = nullptr);

    QString search() const { return search_; }
    int customerState() const;
    QString customerError() const;
    QVariantList customers() const;
    bool walkInSelected() const { return selected_ == kWalkInGuest; }
    QString heading() const;
    QVariantList categories() const;
    QVariantList services() const;
    QVariantList selectedRows() const;
    int selectedCount() const { return static_cast<int>(selection_.picked.size()); }
    QString ctaText() const;
    // Two picked services with submitting_ false give true; the same two while a submit runs give
    // false, as does an empty selection.
    bool canSubmit() const { return !selection_.picked.empty() && !submitting_; }
    bool submitting() const { return submitting_; }
    int historyState() const;
    QVariantList historyVisits() const;
    QVariantList historyFrequent() const;
    QStringList historyStaff() const;
    // The test for a value must come before the dereference. With a loader set, customer 42 gives
    // true, while an id of 0 or no choice gives false.
    bool showPackages() const { return selected_ && *selected_ >= 1 && deps_.packages; }
    CustomerRedeemablePackagesPanelModel* packagePanel() const;
    // Returns a reference to the live member, so a caller that needs the state from before an edit
    // must copy it.
    const WalkInSelection& selection() const { return selection_; }
    std::optional<std::int64_t> selectedPackageCard() const;
    std::optional<std::int64_t> selectedCustomer() const { return selected_; }
    const WalkInSubmitter& submitter() const { return submitter_; }

    Q_INVOKABLE void setSearch(const QString& text);
    Q_INVOKABLE void tapCustomer(qint64 customerId);
    Q_INVOKABLE void chooseWalkIn();
    Q_INVOKABLE void addCustomer();
    Q_INVOKABLE void setCategory(const QString& name);
    Q_INVOKABLE void toggleService(qint64 serviceId);
    Q_INVOKABLE void pickStaffFor(qint64 serviceId);
    Q_INVOKABLE void submit();
    // A frequent service of the history panel: added with any staff unless already selected.
    Q_INVOKABLE void addFrequentService(qint64 serviceId);
    // The package chip of a selected service's staff row.
    Q_INVOKABLE QObject* packageChipFor(qint64 serviceId);

    // Unlike the void submit(), this returns a task whose end can be awaited. It is not invokable
    // from QML. A suspended member coroutine does not keep its object alive.
    QCoro::Task<> runSubmit();
    QCoro::Task<> runAddCustomer();
    QCoro::Task<> runSelectCustomer(std::int64_t customerId);

signals:
    // Each emit makes QML read the bound properties again, so emit it once related fields agree,
    // not between two halves of a change.
    void changed();

private:
    void changeCustomer(std::optional<std::int64_t> value);
    void userAction(const std::string& action, std::optional<std::int64_t> value = std::nullopt) const;
    void logStep(WalkInStep step) const;
    // Pass a copy of the selection taken before the edit; a reference to selection_ itself would
    // already show the new state.
    void logSelectionSteps(const WalkInSelection& before) const;
    WalkInStepNames stepNames() const;
    std::optional<QString> customerName(std::int64_t customerId) const;
    std::vector<WalkInService> catalogue() const;
    void toast(const QString& text, bool error) const;
    void selectionEdited();
    void packageCardTapped(const models::CustomerPackageDto& card);
    void setPackageFromChip(std::int64_t serviceId, qint64 packageId);
    std::map<std::int64_t, QString> serviceCategoryNames() const;
    std::optional<CheckinHistoryContent> historyContent() const;

    std::shared_ptr<const ScreenServices> services_;
    // Declared before submitter_, and members are built in declaration order, so submitter_ can be
    // built from deps_. Swapping the two would break that.
    Deps deps_;
    WalkInSubmitter submitter_;
    QString search_;
    QString category_ = QStringLiteral("all");
    // Has three cases: empty for nobody chosen, kWalkInGuest for the guest, and an id from 1 up,
    // which showPackages() takes as a real customer.
    std::optional<std::int64_t> selected_;
    WalkInSelection selection_;
    std::map<std::int64_t, QString> staffNames_;
    bool submitting_ = false;
    // The four query pointers have no default value, so the constructor must set them before
    // anything reads them.
    QueryOf<std::vector<models::CustomerDto>>* customerList_;
    QueryOf<std::vector<CatalogueService>>* serviceList_;
    QueryOf<std::vector<staff::StaffDto>>* staffList_;
    QueryOf<models::CustomerSpendSummaryDto>* history_;
    // The property over this pointer is CONSTANT and has no notify signal, so QML would not learn
    // of a later change; set it before QML binds to it.
    CustomerRedeemablePackagesPanelModel* packagePanel_ = nullptr;
    // QML may take ownership of a parentless QObject returned by an invokable method, so chips
    // handed out need a parent or explicit C++ ownership to keep these pointers valid.
    std::map<std::int64_t, PackageRedeemChipModel*> chips_;
    // Holds the whole card by value, so it stays usable when the list it came from is replaced.
    std::optional<models::CustomerPackageDto> selectedCard_;
    // A weak_ptr to this expires when the view-model is destroyed. As the last member it goes
    // first, before the fields above, so keep it last.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
