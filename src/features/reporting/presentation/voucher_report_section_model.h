#pragma once

// The gift certificate section of the reports screen: the period's certificates sold, redeemed and
// refunded with today's unused ones, and the list of those sold in the period, narrowed by status and
// by a submitted search, five at a time until shown whole. Its filters live as long as the screen.

#include "features/reporting/presentation/report_section_model.h"
#include "features/vouchers/data/voucher_dto.h"
#include "features/vouchers/presentation/voucher_list_table_model.h"

#include "core/data/keyed_read_cache.h"

#include <QVariantList>

#include <functional>
#include <memory>

namespace glimmerpad::vouchers {
class VoucherRepository;
} // namespace glimmerpad::vouchers

namespace glimmerpad::reporting {

// The sections name their base with its namespaces: the QML type registration looks a base up by
// the name written here, and without them QML would not see the base's state, value and retry.

class VoucherReportSectionModel : public glimmerpad::reporting::ReportSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reports screen")
    Q_PROPERTY(QString summaryState READ summaryState NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool opensRecords READ opensRecords NOTIFY changed)
    Q_PROPERTY(glimmerpad::vouchers::VoucherListTableModel* table READ table CONSTANT)

public:
    struct Links {
        std::shared_ptr<vouchers::VoucherRepository> repository;
        // Goes to a location of the program ("/tickets" with the ticket's id), or opens one above
        // the screen ("/settings/certificate-records/7").
        std::function<void(const QString& location, const QVariant& extra)> go;
        std::function<void(const QString& location)> push;
        // Whether the signed-in member may open a certificate's record.
        std::function<bool()> opensRecords;
    };
    VoucherReportSectionModel(ReportSectionContext context, Links links, QObject* parent);
    ~VoucherReportSectionModel() override;

    // The list's state.
    QString state() const override;
    // A list that is loaded and not empty: what the export takes.
    bool hasValue() const override;
    QString summaryState() const;
    QVariantList tiles() const;
    // "3 Gift Certificates" once the list is loaded.
    QString countText() const;
    QVariantList chips() const;
    QString searchText() const { return searchText_; }
    bool filtered() const { return !statuses_.empty() || !query_.isEmpty(); }
    bool listEmpty() const;
    // "Show 2 more" or "Show less" past five certificates; empty otherwise.
    QString moreText() const;
    bool expanded() const { return expanded_; }
    bool opensRecords() const { return links_.opensRecords && links_.opensRecords(); }
    vouchers::VoucherListTableModel* table() const { return table_; }
    vouchers::VoucherFilters filters() const;

    Q_INVOKABLE void toggleStatus(const QString& status);
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE void openTicket(qint64 ticketId);
    Q_INVOKABLE void openRecord(qint64 certificateId);
    void retry() override;
    void exportCsv() override;

protected:
    void watch() override;

private:
    void filter(std::vector<QString> statuses, QString query);
    void rebuildTable();
    std::optional<std::vector<vouchers::VoucherDto>> list() const;

    Links links_;
    data::KeyedReadCache<std::vector<vouchers::VoucherDto>> lists_;
    vouchers::VoucherListTableModel* table_;
    std::vector<QString> statuses_;
    QString query_;
    QString searchText_;
    bool expanded_ = false;
    std::unique_ptr<data::KeyedReadCache<std::vector<vouchers::VoucherDto>>::Watch> listWatch_;
    std::unique_ptr<ReportFamily<reports::RevenueSummary>::Watch> revenueWatch_;
    std::unique_ptr<ReportFamily<reports::PackageLiabilitySummary>::Watch> liabilityWatch_;
};

} // namespace glimmerpad::reporting
