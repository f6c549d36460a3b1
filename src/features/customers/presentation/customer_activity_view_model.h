#pragma once

#include "features/customers/data/customer_notes_repository.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::customers {

// How one activity event reads in the log: its icon ("calendar", "dollar", "gift", "note", "star"),
// whether it sits on the money colour, its title and the line under it.
struct ActivityRow {
    QString icon;
    bool money = false;
    QString title;
    QString subtitle;
};
ActivityRow activityRow(const CustomerActivityDto& event);

// "Today", "Yesterday", else the English date.
QString activityDayLabel(const QDate& day, const QDate& today);

// One customer's activity log: newest first, one area at a time, thirty events a page. Every reload
// raises the generation, and a page is applied only while its generation is still the current one
// and the dialog is still shown.
class CustomerActivityViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes it")
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY changed)
    Q_PROPERTY(QVariantList kindOptions READ kindOptions NOTIFY changed)
    // Each: header (text, empty when the event shares its day with the one before), icon, money,
    // title, subtitle, time, index.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    explicit CustomerActivityViewModel(ScreenServices services, QObject* parent = nullptr);
    ~CustomerActivityViewModel() override;

    // Whether appointments are part of the log; read at each use. Without one: yes.
    void setAppointmentsEnabled(std::function<bool()> enabled) { appointmentsEnabled_ = std::move(enabled); }

    bool open() const { return customerId_.has_value(); }
    QString kind() const { return kind_; }
    QString kindLabel() const;
    QVariantList kindOptions() const;
    QVariantList rows() const;
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool hasMore() const { return hasMore_; }
    bool empty() const;
    const std::vector<CustomerActivityDto>& items() const { return items_; }

    // Opens the log of a customer on "all" and reads its first page.
    void show(std::int64_t customerId);
    Q_INVOKABLE void close();
    // Choosing an area, also the one shown, reads again from the start.
    Q_INVOKABLE void setKind(const QString& kind);
    Q_INVOKABLE void loadMore();

    QCoro::Task<> fetch(bool reset);

signals:
    void changed();
    // The log was open and closed: its dialog goes.
    void closed();

private:
    bool appointmentsShown() const { return !appointmentsEnabled_ || appointmentsEnabled_(); }

    ScreenServices services_;
    std::function<bool()> appointmentsEnabled_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<std::int64_t> customerId_;
    quint64 session_ = 0;
    int generation_ = 0;
    QString kind_ = QStringLiteral("all");
    std::vector<CustomerActivityDto> items_;
    bool hasMore_ = false;
    bool loading_ = false;
    bool failed_ = false;
};

} // namespace glimmerpad::customers
