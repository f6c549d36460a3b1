#pragma once

#include "features/settings/presentation/shift_editor_view_model.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_records.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace glimmerpad::settings {

// "7h 30m" of 450 minutes, "8h" of 480.
QString weeklyHoursText(int minutes);

// The weekly schedule: a row per active staff member, a cell per weekday from Sunday, each day's
// summary; a cell opens the shift editor, a row copies or clears its week. Every change sends the
// member's whole row list at once.
class ScheduleMatrixViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff schedule screen makes it")
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"weekday", "label"}, Sunday first.
    Q_PROPERTY(QVariantList headings READ headings NOTIFY changed)
    // {"id", "name", "subtitle", "cells": [{"weekday", "working", "text", "breakText"}]} per member.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit ScheduleMatrixViewModel(StaffAdminServices services, QObject* parent = nullptr);
    ~ScheduleMatrixViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList headings() const;
    QVariantList rows() const;
    // A member's rows as last read (dated ones too).
    std::vector<staff::WeeklyShift> rowsOf(std::int64_t staffId) const;

    Q_INVOKABLE void editCell(qint64 staffId, int weekday);
    Q_INVOKABLE void rowMenu(qint64 staffId);
    Q_INVOKABLE void clearWeek(qint64 staffId);
    Q_INVOKABLE void copyWeek(qint64 staffId);

    // What a closed shift editor does to the member's schedule.
    QCoro::Task<> applyEdit(std::int64_t staffId, int weekday, ShiftEditResult result);
    QCoro::Task<> runEditCell(std::int64_t staffId, int weekday);
    QCoro::Task<> runClearWeek(std::int64_t staffId);
    QCoro::Task<> runCopyWeek(std::int64_t staffId);
    QCoro::Task<bool> persist(std::int64_t staffId, std::vector<staff::WeeklyShift> rows, QString message);

signals:
    void changed();

private:
    const staff::StaffDto* member(std::int64_t id) const;
    void bundlesFor();

    StaffAdminServices services_;
    QueryOf<std::vector<staff::StaffDto>>* staff_;
    QueryOf<std::vector<staff::StaffScheduleBundle>>* bundles_;
    QString bundleKey_;
    std::map<std::int64_t, std::vector<staff::WeeklyShift>> shifts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
