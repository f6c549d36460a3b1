#pragma once

#include "features/customers/data/customer_overview.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_membership_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::customers {

struct CustomerPackageDto;

enum class OverviewAlertKind { allergy, info };

struct OverviewAlert {
    OverviewAlertKind kind = OverviewAlertKind::info;
    QString title;
    std::optional<QString> detail;
    std::optional<CustomerNoteDto> note;
};

// Allergy and blacklist notes first, then the no-show history, then the pinned and the other notes,
// each pass keeping the notes' order; texts in the active language.
std::vector<OverviewAlert> overviewAlerts(std::int64_t noShowCount, const std::vector<CustomerNoteDto>& notes);

// One customer's overview: membership figures, recent visits, appointment records, alerts and
// notes, favourite services and spend by kind. Reads only; the customer row, notes, packages and
// switches come from the customers screen.
class CustomerOverviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes it")
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    Q_PROPERTY(QVariantList visits READ visits NOTIFY changed)
    Q_PROPERTY(QVariantList favorites READ favorites NOTIFY changed)
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    // The summary card's centre: the three amounts added, whole dollars without decimals.
    Q_PROPERTY(QString breakdownTotal READ breakdownTotal NOTIFY changed)
    Q_PROPERTY(QVariantList alerts READ alerts NOTIFY changed)
    Q_PROPERTY(int alertCount READ alertCount NOTIFY changed)
    Q_PROPERTY(QString alertsToggleText READ alertsToggleText NOTIFY changed)
    Q_PROPERTY(QString appointmentsState READ appointmentsState NOTIFY changed)
    Q_PROPERTY(QVariantList appointments READ appointments NOTIFY changed)
    Q_PROPERTY(bool appointmentsExpanded READ appointmentsExpanded NOTIFY changed)
    Q_PROPERTY(QString appointmentsNote READ appointmentsNote NOTIFY changed)
    Q_PROPERTY(bool canShowMore READ canShowMore NOTIFY changed)
    Q_PROPERTY(bool canShowLess READ canShowLess NOTIFY changed)

public:
    struct Inputs {
        std::function<const CustomerMembershipDto*()> customer;
        std::function<std::optional<std::vector<CustomerNoteDto>>()> notes;
        std::function<const std::vector<CustomerPackageDto>*()> packages; // none while loading or failed
        std::function<std::optional<bool>()> loyaltyEnabled;               // none while unknown
        std::function<bool()> appointmentsEnabled;
    };
    using SourceFactory = std::function<std::shared_ptr<CustomerOverviewSource>()>;
    // The appointment detail dialog: the appointment and the customer's guest index in it.
    using OpenAppointment = std::function<void(const CustomerAppointment&, std::optional<std::int64_t> focusGuestIndex)>;

    CustomerOverviewViewModel(ScreenServices services, Inputs inputs, QObject* parent = nullptr);

    void setSource(SourceFactory factory) { source_ = std::move(factory); }
    void setOpenAppointment(OpenAppointment open) { openAppointment_ = std::move(open); }
    // Reads the summary and the appointments of another customer (or drops them).
    void showCustomer(std::optional<std::int64_t> customerId);
    // The membership domain changed: the summary reads again, the previous one staying on screen.
    void reloadSummary();

    QVariantList stats() const;
    bool hasSummary() const { return summary_->value().has_value(); }
    QVariantList visits() const;
    QVariantList favorites() const;
    QVariantList breakdown() const;
    QString breakdownTotal() const;
    std::vector<OverviewAlert> alertList() const;
    QVariantList alerts() const;
    int alertCount() const { return int(alertList().size()); }
    QString alertsToggleText() const;
    // "hidden" (switched off, failed or none), "loading" or "rows".
    QString appointmentsState() const;
    QVariantList appointments() const;
    bool appointmentsExpanded() const { return appointmentsExpanded_; }
    QString appointmentsNote() const;
    bool canShowMore() const;
    bool canShowLess() const;
    Query* summaryQuery() const { return summary_; }
    Query* appointmentsQuery() const { return appointments_; }

    Q_INVOKABLE void toggleAlerts();
    Q_INVOKABLE void setAppointmentsExpanded(bool expanded);
    Q_INVOKABLE void openAppointment(int index);

signals:
    void changed();
    // "Show less" folded the list: the card should come into view.
    void appointmentsCollapsed();

private:
    int shownAppointments() const;

    ScreenServices services_;
    Inputs in_;
    SourceFactory source_;
    OpenAppointment openAppointment_;
    std::optional<std::int64_t> customerId_;
    QueryOf<CustomerOverviewSummary>* summary_;
    QueryOf<std::vector<CustomerAppointment>>* appointments_;
    bool alertsExpanded_ = false;
    bool appointmentsExpanded_ = false;
};

} // namespace glimmerpad::customers
