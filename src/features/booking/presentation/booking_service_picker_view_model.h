#pragma once
// The service picker of the booking form: category tabs, a name search, several services ticked at
// once, and the limit of services the person may still get. It answers the ticked services in
// catalogue order.

#include "core/models/service_dto.h"
#include "features/booking/presentation/booking_form_ports.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::booking {

class BookingServicePickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the booking form")
    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool hasLimit READ hasLimit CONSTANT)
    Q_PROPERTY(bool full READ full NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)

public:
    enum Status { Loading = 0, Ready = 1, Failed = 2 };

    explicit BookingServicePickerViewModel(std::optional<ServicePickLimit> limit, QObject* parent = nullptr);

    // The pickable services, in catalogue order, or the read's failure.
    void setServices(std::vector<models::ServiceDto> services);
    void setFailed();

    int status() const { return status_; }
    QVariantList tabs() const;
    QVariantList rows() const;
    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool hasLimit() const { return bool(limit_); }
    bool full() const;
    QString remainingText() const;
    QString summaryText() const;
    bool canConfirm() const { return !selected_.empty(); }

    Q_INVOKABLE void selectCategory(int categoryId); // below 0: "All"
    Q_INVOKABLE void toggle(int serviceId);
    // The ticked services in catalogue order.
    std::vector<models::ServiceDto> chosen() const;
    // The ids of the ticked services, for the dialog's answer.
    Q_INVOKABLE QVariantList chosenIds() const;

protected:
    // A change of language words the readings again.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();
    // A tap the limit refused, with the limit's text.
    void refused(const QString& message);

private:
    std::optional<ServicePickLimit> limit_;
    std::vector<models::ServiceDto> services_;
    int status_ = Loading;
    std::optional<std::int64_t> categoryId_;
    QString query_;
    std::set<std::int64_t> selected_;
};

} // namespace glimmerpad::booking
