#pragma once

// The staff sections of the reports screen: staff earnings with each member's detail sheet, worked
// hours with each member's clock entries, and labour cost. Lines print and export in the order the
// primary sent them, whatever the order on screen.

#include "features/reporting/presentation/report_section_model.h"

#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <set>

namespace glimmerpad::reporting {

// The sections name their base with its namespaces: the QML type registration looks a base up by
// the name written here, and without them QML would not see the base's state, value and retry.

class StaffEarningsSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    QString sortKey() const { return sortKey_; }
    // The lines in the order shown.
    QVariantList rows() const;
    std::vector<reports::StaffEarningsRow> received() const;

    Q_INVOKABLE void setSortKey(const QString& key);
    // Opens the detail sheet of the line shown at `index`.
    Q_INVOKABLE void openDetail(int index);
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    QString sortKey_ = QStringLiteral("total");
    std::unique_ptr<ReportFamily<std::vector<reports::StaffEarningsRow>>::Watch> watch_;
};

// One staff member's earnings of the range, ticket by ticket, while the sheet is open.
class StaffDetailSheetModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the staff earnings section")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

public:
    StaffDetailSheetModel(ReportSectionContext context, std::int64_t staffId, QString staffName, QObject* parent = nullptr);
    QString state() const override;
    bool hasValue() const override;
    QString title() const;
    QVariantList groups() const;
    QString key() const;
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::int64_t staffId_;
    QString staffName_;
    std::unique_ptr<ReportFamily<reports::StaffEarningsDetail>::Watch> watch_;
};

// The detail sheet in the dialogs of the screen; completes when it closes.
QCoro::Task<> showStaffDetailSheet(KitDialogs* dialogs, std::shared_ptr<StaffDetailSheetModel> sheet);

class AttendanceSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    QString sortKey() const { return sortKey_; }
    // The lines in the order shown, each with its pane when unfolded.
    QVariantList rows() const;
    std::vector<reports::AttendanceRow> received() const;
    bool isExpanded(std::int64_t staffId) const { return panes_.count(staffId) > 0; }

    Q_INVOKABLE void setSortKey(const QString& key);
    // Unfolds a member's clock entries, or folds them.
    Q_INVOKABLE void toggle(qint64 staffId);
    // Reads that member's entries again.
    Q_INVOKABLE void retryPane(qint64 staffId);
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    QString paneKey(std::int64_t staffId) const;
    QVariantMap pane(std::int64_t staffId) const;
    QString sortKey_ = QStringLiteral("hours");
    std::unique_ptr<ReportFamily<std::vector<reports::AttendanceRow>>::Watch> watch_;
    std::map<std::int64_t, std::unique_ptr<ReportFamily<std::vector<reports::AttendanceEntry>>::Watch>> panes_;
};

class LaborCostSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    QVariantList rows() const;
    // The sums of the lines; the hours of the summed minutes.
    QVariantMap totals() const;
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::vector<reports::LaborCostRow> received() const;
    std::unique_ptr<ReportFamily<std::vector<reports::LaborCostRow>>::Watch> watch_;
};

} // namespace glimmerpad::reporting
