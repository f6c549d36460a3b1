#pragma once

// The rows and status of the tip split panel: one editable share per staff member, staff added from
// the store's active staff, and a line that compares the shares with the tip. The rows are seeded
// once when the panel opens; every keystroke refreshes the status and whether the split may be
// confirmed.

#include "features/checkout/data/tip_split.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace glimmerpad::checkout {

class TipSplitPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the checkout")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Changes only when a row goes, so a keystroke never rebuilds the field being typed in.
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(QVariantMap status READ status NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    // "Add staff" is offered while some staff member has no row yet.
    Q_PROPERTY(bool canAddStaff READ canAddStaff NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    // A fixed total is a tip entered on the card terminal: the shares must meet it to the cent.
    TipSplitPanelViewModel(std::vector<TipSplitEntry> initial, std::optional<Money> fixedTotal, Money pendingTotal,
                           QObject* parent = nullptr, std::vector<TipSplitStaffOption> staff = {});
    ~TipSplitPanelViewModel() override;

    // Each row: staffId, name, initials, amountText.
    QVariantList rows() const;
    // totalText, noteText, tone ("primary", "secondary", "error" or "success"), fixed, lockText.
    QVariantMap status() const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool canConfirm() const;
    bool canAddStaff() const { return !available().empty(); }
    // addStaff, searchHint, noStaff, offShift.
    QVariantMap texts() const;
    // The staff without a row, in the store's order.
    std::vector<TipSplitStaffOption> available() const;
    // The add-staff picker's list for what is typed: staffId, name, offShift.
    Q_INVOKABLE QVariantList pickerRows(const QString& query) const;
    // A row for that staff member with an empty share; nothing for one already on a row.
    Q_INVOKABLE void addStaff(qlonglong staffId);

    // Keeps what the money input allows (digits, two decimals) and answers the text the field should hold.
    Q_INVOKABLE QString setAmount(int row, const QString& text);
    Q_INVOKABLE void removeRow(int row);
    // The current shares as the checkout's answer: staffId, name, cents.
    Q_INVOKABLE QVariantList answer() const;

    // The current shares: an empty or unreadable amount counts as 0.
    std::vector<TipSplitEntry> entries() const;

signals:
    void changed();
    void rowCountChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::int64_t staffId = 0;
        QString name;
        QString amountText;
    };
    std::vector<Row> rows_;
    std::vector<TipSplitStaffOption> staff_;
    std::optional<Money> fixedTotal_;
    Money pendingTotal_;
};

} // namespace glimmerpad::checkout
