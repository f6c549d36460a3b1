#pragma once

// The operations, customer and sales sections of the reports screen: voided tickets, sales detail
// by service, product and category, appointments, resource use and customers. Each reads its own
// report of the range; prints take the whole report and exports the list on screen, both in the
// order the primary sent.

#include "features/reporting/presentation/report_section_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace glimmerpad::reporting {

// The sections name their base with its namespaces: the QML type registration looks a base up by
// the name written here, and without them QML would not see the base's state, value and retry.

class VoidedTicketsSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    // "1 void", "3 voids"; empty while nothing is held.
    QString countLabel() const;
    QString totalText() const;
    QVariantList rows() const;
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::optional<reports::VoidedTicketsSummary> held() const;
    std::unique_ptr<ReportFamily<reports::VoidedTicketsSummary>::Watch> watch_;
};

class SalesDetailSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    QString tab() const { return tab_; }
    QString subtitle() const;
    // The tab's header cells: text, align ("left", "center", "right") and flex.
    QVariantList columns() const;
    // The tab's rows: cells (text, align, flex, strong), the name and its marker.
    QVariantList rows() const;
    // "2 items have no cost data" on the products tab; empty otherwise.
    QString note() const;
    Q_INVOKABLE void setTab(const QString& tab);
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::optional<reports::SalesDetail> held() const;
    QString tab_ = QStringLiteral("services");
    std::unique_ptr<ReportFamily<reports::SalesDetail>::Watch> watch_;
};

class AppointmentSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList funnel READ funnel NOTIFY changed)
    Q_PROPERTY(QVariantList statuses READ statuses NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    QVariantList tiles() const;
    // Scheduled, checked in and completed against the total: label, share (0 to 1), text, tone.
    QVariantList funnel() const;
    QVariantList statuses() const;
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::optional<reports::AppointmentStats> held() const;
    std::unique_ptr<ReportFamily<reports::AppointmentStats>::Watch> watch_;
};

class ResourceSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using ReportSectionModel::ReportSectionModel;
    QString state() const override;
    bool hasValue() const override;
    // Whether the section belongs in the list: until an empty answer arrives.
    bool listed() const;
    QVariantList rows() const;
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::vector<reports::ResourceUtilizationRow> received() const;
    std::unique_ptr<ReportFamily<std::vector<reports::ResourceUtilizationRow>>::Watch> watch_;
};

class CustomerSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QString sortColumn READ sortColumn NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    CustomerSectionModel(ReportSectionContext context, QObject* parent);
    QString state() const override;
    bool hasValue() const override;
    QString tab() const { return tab_; }
    QString sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    QVariantList tiles() const;
    // The list of the tab in the order shown.
    QVariantList rows() const;
    Q_INVOKABLE void setTab(const QString& tab);
    // The same column flips the direction; another one sorts it highest (newest) first.
    Q_INVOKABLE void toggleSort(const QString& column);
    void retry() override;
    void print() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    std::optional<reports::CustomerAnalytics> held() const;
    QString tab_ = QStringLiteral("period");
    QString sortColumn_ = QStringLiteral("spend");
    bool ascending_ = false;
    std::unique_ptr<ReportFamily<reports::CustomerAnalytics>::Watch> watch_;
};

} // namespace glimmerpad::reporting
