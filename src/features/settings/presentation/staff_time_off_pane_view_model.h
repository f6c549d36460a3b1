#pragma once

#include "features/settings/presentation/staff_admin_services.h"
#include "features/settings/presentation/staff_time_off_form_view_model.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_records.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// The staff schedule's time-off tab: the active staff on the left (each with whether it has weekly
// shifts), the chosen member's time-off and extra-hours entries on the right, added through the
// entry form and deleted after a question. Nothing is read before the tab is first shown.
class StaffTimeOffPaneViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff schedule screen makes it")
    // {"id", "name", "hasShifts", "selected"} per active member.
    Q_PROPERTY(QVariantList staff READ staff NOTIFY changed)
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString entriesState READ entriesState NOTIFY changed)
    Q_PROPERTY(QString entriesError READ entriesError NOTIFY changed)
    // {"id", "title", "note", "color"} per entry, in the order read.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    explicit StaffTimeOffPaneViewModel(StaffAdminServices services, QObject* parent = nullptr);
    ~StaffTimeOffPaneViewModel() override;

    QVariantList staff() const;
    QString entriesState() const;
    QString entriesError() const;
    QVariantList entries() const;
    std::optional<std::int64_t> selectedId() const { return selected_; }

    // Reads the staff and the chosen member's entries; the tab calls it when first shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void select(qint64 staffId);
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(qint64 entryId);

    // The entry form's draft sent for the chosen member; false when it was refused.
    QCoro::Task<bool> create(TimeOffDraft draft);
    QCoro::Task<> runAdd();
    QCoro::Task<> runRemove(std::int64_t entryId);

signals:
    void changed();

private:
    void entriesFor();

    StaffAdminServices services_;
    QueryOf<std::vector<staff::StaffDto>>* staff_;
    QueryOf<std::vector<staff::StaffScheduleBundle>>* bundles_;
    QueryOf<std::vector<staff::TimeOff>>* entries_;
    std::optional<std::int64_t> selected_;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
