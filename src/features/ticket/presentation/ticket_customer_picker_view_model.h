#pragma once

#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

// The ticket's customer picker: the customers the primary matches to the typed text, and a row to
// add the text as a new customer. It closes with a customer id, or with nothing.
class TicketCustomerPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket panel opens its customer picker")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed) // loading, ready, failed
    // {id, name, phone} per customer, in the order the primary answered.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // "Add "<query>" as new customer"; empty while the query is blank.
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    struct Row {
        std::int64_t id = 0;
        QString name;
        std::optional<QString> phone;
    };
    struct Deps {
        // The customers matching a text (all of them for an empty one); fails with the request's error.
        std::function<QCoro::Task<std::vector<Row>>(QString query)> search;
        // The add-customer dialog with the name filled in: the new customer's id, none when cancelled.
        std::function<QCoro::Task<std::optional<std::int64_t>>(QString name)> addCustomer;
    };
    // Its words follow the language of `services` while it is open.
    TicketCustomerPickerViewModel(Deps deps, const ScreenServices& services, QObject* parent = nullptr);
    ~TicketCustomerPickerViewModel() override { *alive_ = false; }

    QString query() const { return query_; }
    void setQuery(const QString& text);
    QString state() const { return state_; }
    QVariantList rows() const;
    QString addText() const;
    QVariantMap texts() const;

    Q_INVOKABLE void choose(qlonglong customerId);
    Q_INVOKABLE void addNew();
    Q_INVOKABLE void cancel();
    // The first read, with an empty query.
    void load();

    // For tests.
    QCoro::Task<> runAddNew();

signals:
    void changed();
    // The answer: a customer id, or an invalid value for none.
    void finished(QVariant customerId);

private:
    QCoro::Task<> read(QString query, quint64 generation);

    Deps deps_;
    QString query_;
    QString state_ = QStringLiteral("loading");
    std::vector<Row> rows_;
    quint64 generation_ = 0;
    bool adding_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket
