#pragma once

// The reports screen: the range every section shows (a preset or a custom pick, stepped one period
// at a time), the header's labels, the sections the body lists with the rail's groups, the section
// navigation, and the figures of the sections built so far: the key figures against their
// comparison period, the anomaly bar, today's appointment strip, the revenue block with its
// forfeited deposit card, and the revenue CSV. Every figure is read through the shared report store,
// keyed by the range; the neighbouring ranges' headline figures are kept loaded so that a step
// shows them at once.

#include "core/models/permission.h"
#include "core/models/report_types.h"
#include "features/reporting/data/report_print_service.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/report_range.h"
#include "features/reporting/presentation/payments_section_model.h"
#include "features/reporting/presentation/program_sections.h"
#include "features/reporting/presentation/activity_section_models.h"
#include "features/reporting/presentation/revenue_section_model.h"
#include "features/reporting/presentation/staff_section_models.h"
#include "features/reporting/presentation/voucher_report_section_model.h"
#include "features/reporting/presentation/section_navigator.h"
#include "shared/boot/ports.h"
#include "shared/ui/screen_services.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
class DateRangePickerModel;
}
namespace glimmerpad::printing {
class ReceiptRepository;
class ReceiptService;
} // namespace glimmerpad::printing

namespace glimmerpad::reporting {

// The report sections in their fixed order; the names are the route's "section" values.
enum class ReportSectionId {
    overview,
    revenue,
    payments,
    salesDetail,
    staff,
    attendance,
    laborCost,
    appointments,
    resourceUtil,
    voids,
    customers,
    discounts,
    giftCards,
    loyalty,
    packageLiability,
    vouchers,
    sessionHistory,
};

QString reportSectionName(ReportSectionId id);
std::optional<ReportSectionId> reportSectionFromName(const QString& name);
// The section an entry of the header's export menu brings into view.
std::optional<ReportSectionId> sectionForExportKey(const QString& key);

// The program's steady clock in milliseconds.
std::chrono::milliseconds steadyMilliseconds();

struct ReportsScreenPorts {
    static constexpr bool checkedPorts = true;
    ScreenServices screen;
    ReportStore* store = nullptr;
    // Whether the signed-in staff member holds a permission.
    std::function<bool(Permission)> holds;
    // The navigation's clock: steady milliseconds.
    SectionNavigator::Clock steadyClock;
    // The store's name as its profile reads now; empty while the profile has not loaded.
    std::function<QString()> storeName;
    // This device's receipt printer as its settings are now, and the primary's report receipts.
    std::function<std::shared_ptr<printing::ReceiptService>()> receipts;
    std::shared_ptr<printing::ReceiptRepository> receiptRepository;
    // The print preview of a finished PDF.
    ReportPdfPreview previewPdf;
    // The store's gift card sale and loyalty settings, and whether the catalogue lists a live
    // package or certificate: none while not read (or failed). `settingsChanged` calls its function
    // whenever one of them changes, for as long as the receiver lives.
    std::function<std::optional<bool>()> giftCardSaleEnabled;
    std::function<std::optional<bool>()> loyaltyEnabled;
    std::function<std::optional<bool>()> catalogueHasActivePackages;
    std::function<std::optional<bool>()> catalogueHasActiveCertificates;
    std::function<void(QObject* receiver, std::function<void()> changed)> settingsChanged;
    // Lays a location over the reports (a session's close-out from the history).
    std::function<void(const QString& location, const QVariant& value)> push;
    // The store's close-out history, made for the screen, its rows opening through `push`.
    std::function<QObject*(QObject* parent, std::function<void(const QString&, const QVariant&)> open)> makeSessionHistory;
    // The sold certificates and where their links lead; none leaves the certificate section empty.
    VoucherReportSectionModel::Links certificates;
};

class ReportsScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reporting module")
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabelText NOTIFY changed)
    Q_PROPERTY(QString compareLabel READ compareLabel NOTIFY changed)
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY changed)
    Q_PROPERTY(QString rangeKey READ rangeKey NOTIFY changed)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList railGroups READ railGroups NOTIFY changed)
    Q_PROPERTY(int active READ active NOTIFY navigationChanged)
    Q_PROPERTY(double bodyOpacity READ bodyOpacity NOTIFY navigationChanged)
    Q_PROPERTY(QString stickyLabel READ stickyLabel NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList kpiTiles READ kpiTiles NOTIFY changed)
    Q_PROPERTY(QString kpiCaption READ kpiCaption NOTIFY changed)
    Q_PROPERTY(QVariantList anomalyPills READ anomalyPills NOTIFY changed)
    Q_PROPERTY(bool pulseVisible READ pulseVisible NOTIFY changed)
    Q_PROPERTY(QString pulseTotal READ pulseTotal NOTIFY changed)
    Q_PROPERTY(QString pulseLabel READ pulseLabel NOTIFY changed)
    Q_PROPERTY(QString pulseCounts READ pulseCounts NOTIFY changed)
    Q_PROPERTY(QString revenueState READ revenueState NOTIFY changed)
    Q_PROPERTY(QVariantList revenueRows READ revenueRows NOTIFY changed)
    Q_PROPERTY(QVariantList adjustmentRows READ adjustmentRows NOTIFY changed)
    Q_PROPERTY(QString forfeitTotal READ forfeitTotal NOTIFY changed)
    Q_PROPERTY(bool forfeitOpen READ forfeitOpen NOTIFY changed)
    Q_PROPERTY(QString forfeitState READ forfeitState NOTIFY changed)
    Q_PROPERTY(QVariantList forfeitRows READ forfeitRows NOTIFY changed)
    Q_PROPERTY(glimmerpad::DateRangePickerModel* rangePicker READ rangePicker CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::RevenueSectionModel* revenueSection READ revenueSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::PaymentsSectionModel* paymentsSection READ paymentsSection CONSTANT)
    Q_PROPERTY(QObject* sessionHistory READ sessionHistory CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::ReportSectionFigures* discountSection READ discountSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::ReportSectionFigures* loyaltySection READ loyaltySection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::ReportSectionFigures* giftCardSection READ giftCardSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::ReportSectionFigures* packageSection READ packageSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::StaffEarningsSectionModel* staffSection READ staffSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::AttendanceSectionModel* attendanceSection READ attendanceSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::LaborCostSectionModel* laborCostSection READ laborCostSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::SalesDetailSectionModel* salesDetailSection READ salesDetailSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::AppointmentSectionModel* appointmentSection READ appointmentSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::ResourceSectionModel* resourceSection READ resourceSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::VoidedTicketsSectionModel* voidsSection READ voidsSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::CustomerSectionModel* customerSection READ customerSection CONSTANT)
    Q_PROPERTY(glimmerpad::reporting::VoucherReportSectionModel* voucherSection READ voucherSection CONSTANT)

public:
    ReportsScreenViewModel(ReportsScreenPorts ports, QObject* parent = nullptr);
    ~ReportsScreenViewModel() override;

    QString preset() const { return rangePresetName(preset_); }
    QString rangeLabelText() const;
    QString compareLabel() const;
    bool isCurrent() const;
    QString rangeKey() const { return range_.key(); }
    QString updatedText() const;
    QVariantList sections() const;
    QVariantList railGroups() const;
    int active() const { return navigator_->active(); }
    double bodyOpacity() const { return navigator_->bodyOpacity(); }
    QString stickyLabel() const;
    QVariantList kpiTiles() const;
    QString kpiCaption() const;
    QVariantList anomalyPills() const;
    // Today's appointment counts, while the range is today under the today preset.
    bool pulseVisible() const;
    QString pulseTotal() const;
    QString pulseLabel() const;
    QString pulseCounts() const;
    QString revenueState() const;
    QVariantList revenueRows() const;
    QVariantList adjustmentRows() const;
    QString forfeitTotal() const;
    bool forfeitOpen() const { return forfeitOpen_; }
    QString forfeitState() const;
    QVariantList forfeitRows() const;
    DateRangePickerModel* rangePicker() const { return rangePicker_; }
    RevenueSectionModel* revenueSection() const { return revenueSection_; }
    PaymentsSectionModel* paymentsSection() const { return paymentsSection_; }
    // None for staff who see only their own reports.
    QObject* sessionHistory() const { return sessionHistory_; }
    ReportSectionFigures* discountSection() const { return discountSection_; }
    ReportSectionFigures* loyaltySection() const { return loyaltySection_; }
    ReportSectionFigures* giftCardSection() const { return giftCardSection_; }
    ReportSectionFigures* packageSection() const { return packageSection_; }
    QString paymentsState() const;
    StaffEarningsSectionModel* staffSection() const { return staffSection_; }
    AttendanceSectionModel* attendanceSection() const { return attendanceSection_; }
    LaborCostSectionModel* laborCostSection() const { return laborCostSection_; }
    SalesDetailSectionModel* salesDetailSection() const { return salesDetailSection_; }
    AppointmentSectionModel* appointmentSection() const { return appointmentSection_; }
    ResourceSectionModel* resourceSection() const { return resourceSection_; }
    VoidedTicketsSectionModel* voidsSection() const { return voidsSection_; }
    CustomerSectionModel* customerSection() const { return customerSection_; }
    VoucherReportSectionModel* voucherSection() const { return voucherSection_; }

    const ReportRange& range() const { return range_; }
    std::vector<ReportSectionId> sectionIds() const;
    SectionNavigator& navigator() { return *navigator_; }
    // Where the CSV files go: Downloads, else Documents; a test names its own.
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }
    const QString& exportFolder() const { return exportFolder_; }

    Q_INVOKABLE void setPreset(const QString& preset);
    Q_INVOKABLE void step(int delta);
    Q_INVOKABLE void jumpToCurrent();
    Q_INVOKABLE void openRangePicker();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectExport(const QString& key);
    Q_INVOKABLE void jumpTo(int index);
    Q_INVOKABLE void jumpToSection(const QString& name);
    Q_INVOKABLE void kpiTap(const QString& key);
    // The list's laid-out items: maps of index, leading and trailing (fractions of the viewport).
    Q_INVOKABLE void reportPositions(const QVariantList& items);
    Q_INVOKABLE void stickyTap();
    Q_INVOKABLE void retryRevenue();
    Q_INVOKABLE void toggleForfeitDetails();
    Q_INVOKABLE void retryForfeits();
    Q_INVOKABLE void exportRevenueCsv();
    // The print menu of the revenue section: a receipt on this device's printer or the PDF preview.
    Q_INVOKABLE void printRevenue();
    // The payments section's retry, CSV and print menu.
    Q_INVOKABLE void retryPayments();
    Q_INVOKABLE void exportPaymentsCsv();
    Q_INVOKABLE void printPayments();
    // The package liability tables: "active" or "expired" shows all its rows, or five again.
    Q_INVOKABLE void togglePackageTable(const QString& which);
    // The service the print actions use, over the printer settings as they are now.
    ReportPrintService printService() const;
    // The section to open at, from the route's "section" value; applied after the first frame.
    Q_INVOKABLE void openAt(const QString& section);

signals:
    void changed();
    void navigationChanged();
    // The list brings entry `index` to its top, animated or at once.
    void scrollRequested(int index, bool animated);

private:
    void setRange(RangePreset preset, ReportRange range);
    void watchRange();
    void jumpToId(ReportSectionId id);
    QDate today() const;
    std::optional<reports::AppointmentStats> todaysAppointments() const;
    void reportFailure(const char* op, std::exception_ptr error);
    template <class T> void retry(ReportFamily<T>& family, const QString& key);
    std::function<void()> forfeitsSettled();
    // Saves a CSV file into the export folder and says how it went.
    void saveCsv(const QString& name, const QString& text);
    void syncPrograms();
    void printDiscounts();
    void printLoyalty();
    void printGiftCards();
    void exportGiftCardCsv();
    void exportPackageCsv();
    template <class T> void openPrintMenu(T summary, ReportPrintSection section);

    ReportsScreenPorts ports_;
    ReportStore* store_;
    RangePreset preset_ = RangePreset::today;
    ReportRange range_;
    QDateTime lastRefreshed_;
    bool forfeitOpen_ = false;
    QString exportFolder_;
    DateRangePickerModel* rangePicker_;
    RevenueSectionModel* revenueSection_;
    PaymentsSectionModel* paymentsSection_;
    QObject* sessionHistory_ = nullptr;
    ReportSectionFigures* discountSection_;
    ReportSectionFigures* loyaltySection_;
    ReportSectionFigures* giftCardSection_;
    ReportSectionFigures* packageSection_;
    bool packageActiveExpanded_ = false;
    bool packageExpiredExpanded_ = false;
    // The sections that read their own reports, handed every new range.
    ReportSectionContext sectionContext();
    std::vector<ReportSectionModel*> ownSections() const;
    StaffEarningsSectionModel* staffSection_ = nullptr;
    AttendanceSectionModel* attendanceSection_ = nullptr;
    LaborCostSectionModel* laborCostSection_ = nullptr;
    SalesDetailSectionModel* salesDetailSection_ = nullptr;
    AppointmentSectionModel* appointmentSection_ = nullptr;
    ResourceSectionModel* resourceSection_ = nullptr;
    VoidedTicketsSectionModel* voidsSection_ = nullptr;
    CustomerSectionModel* customerSection_ = nullptr;
    VoucherReportSectionModel* voucherSection_ = nullptr;
    std::unique_ptr<SectionNavigator> navigator_;
    struct Watches;
    std::unique_ptr<Watches> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::reporting
