#pragma once

// The booking request inbox: the pending booking requests with the customer reschedules above them,
// and the requests closed in the last seven days, each decided by the controls its row carries. It
// reads through the shared request reads and never writes itself; a decided request leaves the
// pending list when the lists read again.

#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/presentation/booking_request_decisions.h"
#include "features/appointment/presentation/request_rows_model.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace glimmerpad::appointment {

// One pending booking request's card, for the inbox and the detail: names, time, deposit,
// reschedule block, services by guest and the two controls.
QVariantMap pendingRequestRow(const BookingRequestDto& request, const BookingRequestDecisions& decisions);

class BookingRequestsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment feature")
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool showClosed READ showClosed NOTIFY changed)
    Q_PROPERTY(bool pendingLoading READ pendingLoading NOTIFY changed)
    // The pending body's one message instead of a list (the requests' failure with no reschedules).
    Q_PROPERTY(QString pendingMessage READ pendingMessage NOTIFY changed)
    Q_PROPERTY(bool pendingEmpty READ pendingEmpty NOTIFY changed)
    Q_PROPERTY(bool closedLoading READ closedLoading NOTIFY changed)
    Q_PROPERTY(QString closedMessage READ closedMessage NOTIFY changed)
    Q_PROPERTY(glimmerpad::appointment::RequestRowsModel* pendingRows READ pendingRows CONSTANT)
    Q_PROPERTY(glimmerpad::appointment::RequestRowsModel* closedRows READ closedRows CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    BookingRequestsViewModel(std::shared_ptr<const ScreenServices> services, BookingRequestQueries& queries,
                             BookingDecisionPorts ports, QObject* parent = nullptr);
    ~BookingRequestsViewModel() override;

    int pendingCount() const;
    QString countText() const;
    bool showClosed() const { return showClosed_; }
    bool pendingLoading() const { return pendingLoading_; }
    QString pendingMessage() const { return pendingMessage_; }
    bool pendingEmpty() const;
    bool closedLoading() const;
    QString closedMessage() const;
    RequestRowsModel* pendingRows() const { return pendingRows_; }
    RequestRowsModel* closedRows() const { return closedRows_; }
    QVariantMap texts() const;
    BookingRequestDecisions& decisions() { return *decisions_; }

    Q_INVOKABLE void selectPending() { setShowClosed(false); }
    Q_INVOKABLE void selectClosed() { setShowClosed(true); }
    Q_INVOKABLE void accept(qint64 id);
    Q_INVOKABLE void reject(qint64 id);
    Q_INVOKABLE void acceptNewTime(const QString& requestId);
    Q_INVOKABLE void keepOriginal(const QString& requestId);
    // The frame closes: the dialog host drops it when this goes.
    Q_INVOKABLE void close();

signals:
    void changed();
    void closeRequested();

private:
    void setShowClosed(bool closed);
    void rebuild();
    std::optional<BookingRequestDto> pendingRequest(std::int64_t id) const;
    std::optional<CustomerRescheduleDto> pendingReschedule(const QString& id) const;

    std::shared_ptr<const ScreenServices> services_;
    BookingRequestQueries& queries_;
    BookingRequestDecisions* decisions_;
    RequestRowsModel* pendingRows_;
    RequestRowsModel* closedRows_;
    bool showClosed_ = false;
    bool pendingLoading_ = true;
    QString pendingMessage_;
    std::unique_ptr<KeyedReadCache<BookingRequestList>::Watch> pending_;
    std::unique_ptr<KeyedReadCache<BookingRequestList>::Watch> closed_;
    std::unique_ptr<KeyedReadCache<CustomerRescheduleList>::Watch> reschedules_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::appointment
