#pragma once

// What the discount, loyalty, gift card and package liability sections show of their summaries,
// as maps the QML reads, and the frame every one of them is fed through.

#include "core/models/report_types.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::reporting {

// "empty", then the tiles (label, value, icon) and the discounted tickets' caption.
QVariantMap discountView(const reports::DiscountSummary& s);
// "empty", the earned and redeemed points ("12,345 pts") and the two tiles below them.
QVariantMap loyaltyView(const reports::LoyaltySummary& s);
// The period tiles, the refund split (when a purchase refund or claw-back is above zero), the
// outstanding balance and active cards, the top cards and the e-gift lines (none without figures).
QVariantMap giftCardView(const reports::GiftCardSummary& s);
// "empty" without activity, the two tiles, the unused certificates line and the active and expired
// tables ("activeTable", "expiredTable": see packageTable), each expanded or not.
QVariantMap packageLiabilityView(const reports::PackageLiabilitySummary& s, bool activeExpanded = false,
                                 bool expiredExpanded = false);
// A package table: the rows shown (the first five unless expanded), their count before any was
// left out ("count"), how many are left out and the link under them ("Show 2 more", "Show less" or
// nothing).
QVariantMap packageTable(const std::vector<reports::PackageLiabilityRow>& rows, bool expanded);

// One report section over a read of its own, fed by the reports screen: its state, what it shows,
// which pills its header offers. A failure shows as failed even while an earlier value is held; the
// pills follow the held value.
class ReportSectionFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reports screen's view-model makes its sections' figures")
    // "loading", "ready" or "failed".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)

public:
    explicit ReportSectionFigures(QObject* parent = nullptr) : QObject(parent) {}

    void set(QString state, QVariantMap view, bool canPrint, bool canExport);
    QString state() const { return state_; }
    QVariantMap view() const { return view_; }
    bool canPrint() const { return canPrint_; }
    bool canExport() const { return canExport_; }

    Q_INVOKABLE void print() { emit printRequested(); }
    Q_INVOKABLE void exportCsv() { emit exportRequested(); }
    Q_INVOKABLE void retry() { emit retryRequested(); }

signals:
    void changed();
    void printRequested();
    void exportRequested();
    void retryRequested();

private:
    QString state_ = QStringLiteral("loading");
    QVariantMap view_;
    bool canPrint_ = false;
    bool canExport_ = false;
};

} // namespace glimmerpad::reporting
