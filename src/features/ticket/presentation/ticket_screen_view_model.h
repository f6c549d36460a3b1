#pragma once

#include "features/staff/data/staff_availability.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_list_model.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace glimmerpad::ticket {

// The store's list of tickets: status tabs with counts, the filters, the list (read again every 15 s
// on the tabs whose tickets still change) and the ticket shown beside it.
class TicketScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The route table makes the ticket screen's view-model")
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString customerLabel READ customerLabel NOTIFY changed)
    Q_PROPERTY(bool hasActiveFilters READ hasActive NOTIFY changed)
    Q_PROPERTY(QStringList activeFilterLabels READ activeLabels NOTIFY changed)
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(glimmerpad::ticket::TicketListModel* rows READ rows CONSTANT)
    Q_PROPERTY(qlonglong selectedTicketId READ selectedTicketId NOTIFY changed)
    Q_PROPERTY(bool twoPane READ twoPane NOTIFY changed)
    Q_PROPERTY(bool showDetail READ showDetail NOTIFY changed)
    Q_PROPERTY(glimmerpad::ticket::TicketDetailViewModel* detail READ detail CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QVariantMap empty READ emptyState NOTIFY changed)
    Q_PROPERTY(QVariantList staffChoices READ staffChoices NOTIFY changed)
    Q_PROPERTY(QVariantList serviceChoices READ serviceChoices NOTIFY changed)

public:
    struct Inputs {
        std::optional<std::int64_t> initialTicketId;
        std::optional<std::int64_t> customerId;
        std::optional<QString> customerName;
        bool showAllDates = false;
    };

    TicketScreenViewModel(ScreenServices services, Inputs inputs, QObject* parent = nullptr);
    ~TicketScreenViewModel() override;

    // Where the New Walk-in and Reports buttons lead; the cart is emptied before a new sale.
    void setNavigate(std::function<void(QString route)> go) { go_ = std::move(go); }
    void setResetCart(std::function<void()> reset) { resetCart_ = std::move(reset); }
    // The staff picker's availability dots: each member's state now, and a hook that calls `reread`
    // (while `context` lives) when schedules, time off or tickets changed.
    struct StaffAvailabilityPort {
        static constexpr bool checkedPorts = true;
        std::function<QCoro::Task<staff::AvailabilityState>(std::int64_t staffId)> of;
        std::function<void(QObject* context, std::function<void()> reread)> onChange;
    };
    void setStaffAvailability(StaffAvailabilityPort port) { staffAvailability_ = std::move(port); }

    QString statusKey() const { return filters_.statusKey; }
    QVariantList tabs() const;
    QString sort() const { return filters_.sort; }
    QVariantList sortOptions() const;
    QString dateLabel() const;
    QString customerLabel() const { return filters_.customerName.value_or(QString()); }
    bool hasActive() const { return hasActiveFilters(filters_); }
    QStringList activeLabels() const { return activeFilterLabels(filters_); }
    QString listState() const;
    TicketListModel* rows() const { return rows_; }
    qlonglong selectedTicketId() const { return selected_.value_or(0); }
    bool twoPane() const { return selected_.has_value(); }
    bool showDetail() const;
    TicketDetailViewModel* detail() const { return detail_; }
    QVariantMap texts() const;
    QVariantMap emptyState() const;
    QVariantList staffChoices() const;
    QVariantList serviceChoices() const;
    const TicketListFilters& filters() const { return filters_; }
    Query* listQuery() const { return list_; }
    // The filter key of the list shown now.
    QString listKey() const { return listKey_; }

    // (background, text) of a status pill in the theme.
    Q_INVOKABLE QStringList pillColors(const QString& status, bool dark) const {
        const auto [bg, fg] = ticketStatusPillColors(status, dark);
        return {bg, fg};
    }
    Q_INVOKABLE void selectTab(const QString& key);
    Q_INVOKABLE void setSort(const QString& sort);
    Q_INVOKABLE void onSearchChanged(const QString& text);
    Q_INVOKABLE void setDatePreset(const QString& preset);   // "today", "thisWeek", "thisMonth", "all"
    Q_INVOKABLE void clearCustomer();
    // The date range picker; a picked range becomes the "custom" date filter.
    Q_INVOKABLE void pickCustomRange();
    void setCustomRange(QDate start, QDate end);
    Q_INVOKABLE void toggleStaff(qlonglong id, const QString& name);
    Q_INVOKABLE void toggleService(qlonglong id, const QString& name);
    // The staff or service choice dialog ("staff" or "services"); its "Done" replaces that filter.
    Q_INVOKABLE void openPicker(const QString& kind);
    QCoro::Task<> runPicker(QString kind, std::function<QCoro::Task<>(QObject* picker)> show);
    Q_INVOKABLE void select(qlonglong ticketId);
    Q_INVOKABLE void openTicket(qlonglong ticketId);
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void filterByStaff(qlonglong staffId, const QString& name);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearFilters();      // the empty list's: keeps sort and search
    Q_INVOKABLE void resetAll();          // the header's
    Q_INVOKABLE void emptyAction();

    void setStaffFilter(std::vector<NamedId> staff);
    void setServiceFilter(std::vector<NamedId> services);

signals:
    void changed();
    // The search field is emptied by a reset or by opening a ticket.
    void searchCleared();

private:
    void reloadList();
    void reloadCounts();
    void restartPoller();
    void maybeRefreshToday();
    void applyList();
    void loadChoices();
    QCoro::Task<> runOpenTicket(std::int64_t ticketId);
    std::vector<StatusFilter> offeredFilters() const;
    void setToday();

    ScreenServices services_;
    std::shared_ptr<TicketRepository> repository_;
    TicketListFilters filters_;
    std::optional<std::int64_t> selected_;
    std::optional<std::int64_t> opened_;
    QString listKey_;
    QString countsKey_;
    QString searchAllKey_;
    QueryOf<std::vector<models::TicketWithDetails>>* list_;
    QueryOf<std::map<QString, std::int64_t>>* counts_;
    QueryOf<std::vector<models::TicketWithDetails>>* searchAll_;
    std::optional<std::map<QString, std::int64_t>> lastCounts_;
    TicketListModel* rows_;
    TicketDetailViewModel* detail_;
    std::unique_ptr<utils::Timer> poll_;
    std::unique_ptr<utils::Timer> today_;
    std::unique_ptr<utils::Timer> debounce_;
    std::unique_ptr<utils::Timer> minute_;
    std::function<void(QString)> go_;
    std::function<void()> resetCart_;
    StaffAvailabilityPort staffAvailability_;
    QVariantList staffChoices_;
    QVariantList serviceChoices_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket
