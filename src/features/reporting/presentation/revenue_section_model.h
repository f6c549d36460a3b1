#pragma once

#include "core/models/report_types.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::reporting {

// The rows of the revenue block for one revenue summary: sales from gross down to the total of
// sales, gift card and package sales, the non-cash notes, the total collected.
QVariantList revenueSectionRows(const reports::RevenueSummary& r);
// The period's refunds and exchanges with the net revenue; none when both are zero.
QVariantList revenueAdjustmentRows(const reports::RevenueSummary& r);

// What the revenue block shows, fed by its screen: the reports screen with the range's summary,
// the close-out with its session day's. The print, export and deposit details actions are the
// owner's; a screen that offers none of them leaves them off.
class RevenueSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Its screen's view-model makes the revenue section")
    // "loading", "ready" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList adjustmentRows READ adjustmentRows NOTIFY changed)
    Q_PROPERTY(QString forfeitTotal READ forfeitTotal NOTIFY changed)
    Q_PROPERTY(bool actions READ actions CONSTANT)
    Q_PROPERTY(bool forfeitOpen READ forfeitOpen NOTIFY changed)
    Q_PROPERTY(QString forfeitState READ forfeitState NOTIFY changed)
    Q_PROPERTY(QVariantList forfeitRows READ forfeitRows NOTIFY changed)

public:
    explicit RevenueSectionModel(bool actions, QObject* parent = nullptr);

    // The summary shown; none while it loads or when it failed.
    void setSummary(std::optional<reports::RevenueSummary> summary, QString state);
    void setForfeitDetails(bool open, QString state, QVariantList rows);
    // The texts follow the active language: the owner calls this when it changes.
    void refresh() { emit changed(); }

    const std::optional<reports::RevenueSummary>& summary() const { return summary_; }
    QString state() const { return state_; }
    QVariantList rows() const;
    QVariantList adjustmentRows() const;
    QString forfeitTotal() const;
    bool actions() const { return actions_; }
    bool forfeitOpen() const { return forfeitOpen_; }
    QString forfeitState() const { return forfeitState_; }
    QVariantList forfeitRows() const { return forfeitRows_; }

    Q_INVOKABLE void print() { emit printRequested(); }
    Q_INVOKABLE void exportCsv() { emit exportRequested(); }
    Q_INVOKABLE void toggleForfeitDetails() { emit forfeitToggleRequested(); }
    Q_INVOKABLE void retryForfeits() { emit forfeitRetryRequested(); }

signals:
    void changed();
    void printRequested();
    void exportRequested();
    void forfeitToggleRequested();
    void forfeitRetryRequested();

private:
    bool actions_;
    std::optional<reports::RevenueSummary> summary_;
    QString state_ = QStringLiteral("loading");
    bool forfeitOpen_ = false;
    QString forfeitState_ = QStringLiteral("closed");
    QVariantList forfeitRows_;
};

} // namespace glimmerpad::reporting
