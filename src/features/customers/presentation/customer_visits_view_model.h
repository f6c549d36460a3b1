#pragma once

#include "core/models/ticket_with_details.h"
#include "features/customers/data/customer_membership_repository.h"
#include "shared/ui/date_range_picker.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QDate>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

namespace glimmerpad::customers {

// "Jan 1 - Mar 5, 2025" within one year, "Dec 1, 2024 - Jan 5, 2025" across years; English always.
QString visitsRangeLabel(const QDate& from, const QDate& to);

class CustomerVisitDetailViewModel;

// One customer's visits for a date range, twenty to a page, with a search over services and staff,
// and the visit detail drawer over one of them, opened on the dialog host with its own view-model
// (a child of this one, so it goes with the screen).
class CustomerVisitsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes it")
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QDate from READ from NOTIFY changed)
    Q_PROPERTY(QDate to READ to NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(QString paginationText READ paginationText NOTIFY changed)
    Q_PROPERTY(QVariantList pageButtons READ pageButtons NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    // The range button's picker: its choice becomes the range shown.
    Q_PROPERTY(glimmerpad::DateRangePickerModel* rangePicker READ rangePicker CONSTANT)

public:
    using PrintReceipt = std::function<QCoro::Task<>(std::int64_t ticketId)>;
    using FetchTicket = std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)>;

    explicit CustomerVisitsViewModel(ScreenServices services, QObject* parent = nullptr);
    ~CustomerVisitsViewModel() override;

    // A fresh state for another customer (or none): range from 1 January of this year to today,
    // no search, page 1.
    void showCustomer(std::optional<qint64> customerId);
    void setPrintReceipt(PrintReceipt print) { print_ = std::move(print); }
    // Where the drawer reads a visit's ticket; the primary's ticket route unless set.
    void setFetchTicket(FetchTicket fetch) { fetchTicket_ = std::move(fetch); }

    QString rangeLabel() const { return visitsRangeLabel(from_, to_); }
    QDate from() const { return from_; }
    QDate to() const { return to_; }
    QString searchText() const { return searchText_; }
    // "loading", "error", "empty" or "rows".
    QString state() const;
    QString message() const;
    QVariantList rows() const;
    int page() const { return page_; }
    QString paginationText() const;
    QVariantList pageButtons() const;
    int pageCount() const;
    // Whether the visit detail drawer is open.
    bool drawerOpen() const { return drawerTicket_.has_value(); }

    // Every change of the search text; the search runs 300 ms after the last one.
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void clearSearch() { setSearchText({}); }
    Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
    DateRangePickerModel* rangePicker() const { return rangePicker_; }
    // Opens the picker on the range shown: any day from 1 January 2000 to today, or to the range's
    // end when that is later.
    Q_INVOKABLE void openRangePicker();
    Q_INVOKABLE void setPage(int page);
    // The visit detail drawer, one at a time, over the visit's ticket; a guest visit of the page
    // shown does not open.
    Q_INVOKABLE void openVisit(qint64 ticketId);

    // Reprints the visit's receipt; its outcome is toasted only while its drawer is still open.
    QCoro::Task<> print(std::int64_t ticketId);
    // The search text in force (after the pause) and the key of the page asked for.
    QString query() const { return query_; }
    CustomerVisitsKey key() const;
    Query* pageQuery() const { return query__; }
    // Runs a pending search at once, as the timer would.
    void flushSearch();

signals:
    void changed();
    // The drawer's "full ticket": the screen opens it on the tickets screen.
    void openTicketRequested(qint64 ticketId);

private:
    QCoro::Task<> visitFlow(std::int64_t ticketId);
    void refetch();
    const CustomerVisitRowDto* rowOf(std::int64_t ticketId) const;

    ScreenServices services_;
    QueryOf<CustomerVisitsPageDto>* query__;
    DateRangePickerModel* rangePicker_;
    QTimer debounce_;
    PrintReceipt print_;
    FetchTicket fetchTicket_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<qint64> customerId_;
    QDate from_;
    QDate to_;
    QString searchText_;
    QString query_;
    int page_ = 1;
    std::optional<std::int64_t> drawerTicket_;
    QPointer<CustomerVisitDetailViewModel> drawer_;
};

} // namespace glimmerpad::customers
