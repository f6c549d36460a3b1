#pragma once

#include "core/models/report_types.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace glimmerpad::reporting {

// The payments table of a list of payment method rows, in the order given. With a refund count on
// any row ("refunds") each row reads sales, count, refunds, refund count, net and share, with a
// total row; otherwise ("legacy") count, amount and a share bar. The leading row of two or more is
// marked: the greatest net (refunds) or amount (legacy), the earlier one on a tie.
struct PaymentsTable {
    QString layout; // "empty", "legacy" or "refunds"
    QVariantList rows;
    QVariantMap total;
};
PaymentsTable paymentsTable(const std::vector<reports::PaymentMethodRow>& rows);
// The icon of a method key; custom tenders and keys not known get the generic payment icon.
QString paymentMethodIcon(const QString& method);

// What the payments section shows, fed by its screen: the reports screen with the range's rows,
// the close-out with its session's. Print and export are the owner's; a model made without actions
// offers neither.
class PaymentsSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Its screen's view-model makes the payments section")
    // "loading", "ready" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap total READ total NOTIFY changed)
    Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)

public:
    explicit PaymentsSectionModel(bool actions, QObject* parent = nullptr);

    // The rows shown; none while they load or when they failed.
    void setRows(std::optional<std::vector<reports::PaymentMethodRow>> rows, QString state);
    // The texts follow the active language: the owner calls this when it changes.
    void refresh();

    const std::optional<std::vector<reports::PaymentMethodRow>>& methods() const { return rows_; }
    QString state() const { return state_; }
    QString layout() const { return table_.layout; }
    QVariantList rows() const { return table_.rows; }
    QVariantMap total() const { return table_.total; }
    // Printing is offered with any rows held, an empty list too; the export only with rows.
    bool canPrint() const { return actions_ && rows_.has_value(); }
    bool canExport() const { return actions_ && rows_ && !rows_->empty(); }

    Q_INVOKABLE void print() { emit printRequested(); }
    Q_INVOKABLE void exportCsv() { emit exportRequested(); }
    Q_INVOKABLE void retry() { emit retryRequested(); }

signals:
    void changed();
    void printRequested();
    void exportRequested();
    void retryRequested();

private:
    bool actions_;
    std::optional<std::vector<reports::PaymentMethodRow>> rows_;
    QString state_ = QStringLiteral("loading");
    PaymentsTable table_{QStringLiteral("empty"), {}, {}};
};

} // namespace glimmerpad::reporting
