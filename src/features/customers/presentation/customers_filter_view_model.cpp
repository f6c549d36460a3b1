/*
 * Lets staff change a copy of the list's filters and hands it back only through apply(). That
 * stores the copy as the result before closed goes out, so the result can be read on that signal;
 * a plain close leaves it empty.
 */
#include "features/customers/presentation/customers_filter_view_model.h"

#include <QVariantMap>

namespace glimmerpad::customers {

CustomersFilterViewModel::CustomersFilterViewModel(QStringList tierNames, CustomerListFilters applied, QObject* parent)
    : QObject(parent), tierNames_(std::move(tierNames)), work_(std::move(applied)) {}

QVariantList CustomersFilterViewModel::tierRows() const {
    QVariantList out;
    for (const QString& n : tierNames_)
        out << QVariantMap{{QStringLiteral("name"), n}, {QStringLiteral("checked"), work_.tierNames.contains(n)}};
    return out;
}

// The free function needs its namespace here, since the member of the same name hides it.
int CustomersFilterViewModel::windowDays() const { return work_.lastVisit ? customers::windowDays(*work_.lastVisit) : 0; }

void CustomersFilterViewModel::toggleTier(const QString& name) {
    work_ = work_.withTier(name, !work_.tierNames.contains(name));
    emit changed();
}

void CustomersFilterViewModel::toggleNewOnly() {
    work_.newOnly = !work_.newOnly;
    emit changed();
}

void CustomersFilterViewModel::toggleInactiveOnly() {
    work_.inactiveOnly = !work_.inactiveOnly;
    emit changed();
}

void CustomersFilterViewModel::setWindowDays(int days) {
    // Whatever is not 30 or 90 becomes 180, 0 included, so a window is taken away by clear() and
    // not by this.
    work_.lastVisit = days == 30 ? LastVisitWindow::days30 : days == 90 ? LastVisitWindow::days90 : LastVisitWindow::days180;
    emit changed();
}

void CustomersFilterViewModel::clear() {
    work_ = {};
    emit changed();
}

void CustomersFilterViewModel::apply() {
    // Once closed, a late apply must not change the result.
    if (closed_)
        return;
    result_ = work_;
    close();
}

void CustomersFilterViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    emit closed();
}

} // namespace glimmerpad::customers
