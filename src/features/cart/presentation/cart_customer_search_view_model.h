#pragma once

// The cart's customer search: the query as typed, the first matches of the newest query, and the
// choice of one, which passes the alert chain before the cart's customer changes.

#include "features/cart/data/cart_customer_change.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkin {

class CartCustomerSearchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root with the cart")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    // The first five matches: name, initials, phone, allergy.
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd CONSTANT)
    Q_PROPERTY(bool canPick READ canPick CONSTANT)

public:
    enum class Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    struct Deps {
        std::function<QCoro::Task<std::vector<models::CustomerDto>>(QString text)> search;
        // The alert chain for the customer by id: true when staff may go on.
        std::function<QCoro::Task<bool>(std::int64_t customerId)> alerts;
        std::function<QCoro::Task<CartCustomerChange>(std::optional<models::CustomerDto> customer)> change;
        // The add-customer dialog, its name filled in when given: the customer saved, or the
        // existing one chosen by phone; none when staff cancelled.
        std::function<QCoro::Task<std::optional<models::CustomerDto>>(std::optional<QString> name)> quickAdd;
        // The picker dialog (showCustomerPickerDialog): the customer chosen there, alerts passed;
        // none when it was closed without a choice.
        std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickFromDialog;
    };
    explicit CartCustomerSearchViewModel(Deps deps, QObject* parent = nullptr);
    ~CartCustomerSearchViewModel() override { *alive_ = false; }

    QString query() const { return query_; }
    void setQuery(const QString& query);
    Status status() const { return status_; }
    QVariantList results() const;
    QString addText() const;
    bool busy() const { return busy_; }
    bool canAdd() const { return static_cast<bool>(deps_.quickAdd); }
    bool canPick() const { return static_cast<bool>(deps_.pickFromDialog); }
    // The picker's choice: without `change` this search only chooses, and keeps what was chosen.
    const std::optional<models::CustomerDto>& chosen() const { return chosen_; }

    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void clearCustomer();
    // Adds a customer, named by the query when `withQuery` and the query is not blank, and
    // chooses them as a found customer would be.
    Q_INVOKABLE void addNew(bool withQuery);
    // The picker dialog, then the cart's customer change with the customer chosen there (its
    // alerts were shown in the dialog).
    Q_INVOKABLE void pickFromDialog();
    QCoro::Task<bool> runPick();
    QCoro::Task<bool> runAdd(std::optional<QString> name);

    QCoro::Task<> runSearch(QString text, int generation);
    QCoro::Task<bool> runSelect(models::CustomerDto customer);

signals:
    void changed();
    // A customer chosen here is now the cart's (or, without `change`, the picker's answer).
    void picked();

private:
    Deps deps_;
    QString query_;
    Status status_ = Status::Idle;
    std::vector<models::CustomerDto> results_;
    std::optional<models::CustomerDto> chosen_;
    int generation_ = 0;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
