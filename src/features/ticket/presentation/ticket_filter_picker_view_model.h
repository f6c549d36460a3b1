#pragma once

// The staff or service choice of the ticket list: a multiple choice over a list it reads itself,
// with an "all" row that stands for no choice. It writes nothing; "Done" answers the chosen entries
// in the list's own order, cancel answers nothing.

#include "features/staff/data/staff_availability.h"
#include "features/ticket/data/ticket_picker_source.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

class TicketFilterPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket screen opens its pickers")
    Q_PROPERTY(QString kind READ kind CONSTANT)                    // staff or services
    Q_PROPERTY(QString state READ state NOTIFY changed)            // loading, failed, ready
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    using Loader = std::function<QCoro::Task<std::vector<PickerChoice>>()>;
    // One staff member's state now.
    using AvailabilityOf = std::function<QCoro::Task<staff::AvailabilityState>(std::int64_t staffId)>;
    TicketFilterPickerViewModel(QString kind, std::vector<std::int64_t> initialIds, Loader loader, QObject* parent = nullptr);

    // The staff rows' dots; without it every dot is grey. Read for each listed member once the list
    // is in, and again on readAvailability.
    void setAvailability(AvailabilityOf availabilityOf) { availabilityOf_ = std::move(availabilityOf); }
    // Asks every listed member's state afresh; a state still unknown or failed counts as off.
    void readAvailability();
    ~TicketFilterPickerViewModel() override { *alive_ = false; }

    QString kind() const { return kind_; }
    QString state() const;
    QString errorText() const { return errorText_; }
    bool allSelected() const { return selected_.empty(); }
    // Sorted by name in character code order: {id, name, initial, selected, availability}, the
    // availability one of "available", "busy", "onLeave", "off".
    QVariantList rows() const;
    QVariantMap texts() const;

    QCoro::Task<> load();
    Q_INVOKABLE void toggle(qlonglong id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // After "Done": the chosen entries in the list's order (empty: all); none after cancel.
    const std::optional<std::vector<PickerChoice>>& result() const { return result_; }
    bool answered() const { return answered_; }

signals:
    void changed();
    void finished();

private:
    QCoro::Task<> readOne(std::int64_t staffId, std::uint64_t round);
    QString availabilityName(std::int64_t staffId) const;

    QString kind_;
    std::vector<std::int64_t> selected_;   // in the order chosen
    Loader loader_;
    std::optional<std::vector<PickerChoice>> list_;
    QString errorText_;
    bool failed_ = false;
    std::optional<std::vector<PickerChoice>> result_;
    bool answered_ = false;
    AvailabilityOf availabilityOf_;
    std::map<std::int64_t, staff::AvailabilityState> availability_;
    std::uint64_t availabilityRound_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket
