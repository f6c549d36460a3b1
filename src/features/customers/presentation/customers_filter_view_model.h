#pragma once

#include "features/customers/data/customer_list_logic.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::customers {

// The filter drawer of the customer list: a working copy of the filters (tiers, the new and
// inactive flags, one last-visit window) that the list takes only when staff apply it.
class CustomersFilterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    // Each: name, checked.
    Q_PROPERTY(QVariantList tierRows READ tierRows NOTIFY changed)
    Q_PROPERTY(bool newOnly READ newOnly NOTIFY changed)
    Q_PROPERTY(bool inactiveOnly READ inactiveOnly NOTIFY changed)
    // 30, 90 or 180; 0 for no window.
    Q_PROPERTY(int windowDays READ windowDays NOTIFY changed)

public:
    // The store's tiers by name, lowest first, and the filters the list shows now.
    CustomersFilterViewModel(QStringList tierNames, CustomerListFilters applied, QObject* parent = nullptr);

    QVariantList tierRows() const;
    bool newOnly() const { return work_.newOnly; }
    bool inactiveOnly() const { return work_.inactiveOnly; }
    int windowDays() const;

    Q_INVOKABLE void toggleTier(const QString& name);
    Q_INVOKABLE void toggleNewOnly();
    Q_INVOKABLE void toggleInactiveOnly();
    Q_INVOKABLE void setWindowDays(int days);
    // Clears the working copy; the list keeps its filters until they are applied.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close();

    // The filters applied; none when the drawer was closed without applying.
    const std::optional<CustomerListFilters>& result() const { return result_; }

signals:
    void changed();
    // The drawer is done, applied or not.
    void closed();

private:
    QStringList tierNames_;
    CustomerListFilters work_;
    std::optional<CustomerListFilters> result_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
