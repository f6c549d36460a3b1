/*
 * Drives a reports screen for one date range at a time: it holds watches on the report store,
 * turns the stored summaries into the lists, texts and state words the view reads, and starts
 * prints and CSV exports from those same summaries. A range change goes through setRange, which
 * stores the range, moves the watches, tells the navigator and emits changed; a watch callback
 * emits changed again when a read settles. That signal makes the revenue, payments and program
 * sub-models pull their figures anew, while the models from ownSections are handed the range
 * directly. Section indexes are positions in the filtered list of sectionIds, which can shrink or
 * grow, and not rows of kSections. The store may be null, which leaves figures loading or empty.
 * Print work runs detached on copies, so it does not read this object later.
 */
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/reporting/presentation/report_export_words.h"

#include "core/models/payment_method_label.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_export.h"
#include "core/models/report_json.h"
#include "core/utils/detach.h"
#include "features/reporting/presentation/print_format_menu.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/section_visibility.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/date_range_picker.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace glimmerpad::reporting {

namespace {

// One row describes a section to the view. The name doubles as the lookup key of
// reportSectionFromName and the id sent to the view, so changing it breaks callers that jump by
// name. The group is compared as text with kGroups and shown untranslated, while en, hant and hans
// are the three wordings titleOf hands to tr3.
struct SectionInfo {
    ReportSectionId id;
    const char* name;
    const char* group;
    const char* icon;
    const char* en;
    const char* hant;
    const char* hans;
};

// The order, groups, icons and names of every section.
constexpr SectionInfo kSections[] = {
    {ReportSectionId::overview, "overview", "OVERVIEW", "dashboard", "Overview", "總覽", "总览"},
    {ReportSectionId::revenue, "revenue", "SALES", "money", "Revenue", "營收", "营收"},
    {ReportSectionId::payments, "payments", "SALES", "credit-card", "Payment Methods", "付款方式", "付款方式"},
    {ReportSectionId::salesDetail, "salesDetail", "SALES", "note", "Sales Detail", "銷售明細", "销售明细"},
    {ReportSectionId::staff, "staff", "STAFF", "people", "Staff Performance", "員工業績", "员工业绩"},
    {ReportSectionId::attendance, "attendance", "STAFF", "clock", "Worked Hours", "工時", "工时"},
    {ReportSectionId::laborCost, "laborCost", "STAFF", "money", "Labor Cost", "人力成本", "人力成本"},
    {ReportSectionId::appointments, "appointments", "OPERATIONS", "calendar", "Appointments", "預約分析", "预约分析"},
    {ReportSectionId::resourceUtil, "resourceUtil", "OPERATIONS", "bar-chart", "Resource Utilization", "資源使用率",
     "资源使用率"},
    {ReportSectionId::voids, "voids", "OPERATIONS", "block", "Voided Tickets", "作廢工單", "作废工单"},
    {ReportSectionId::customers, "customers", "CUSTOMERS", "people", "Customers", "顧客分析", "顾客分析"},
    {ReportSectionId::discounts, "discounts", "PROGRAMS", "tag", "Discounts", "折扣", "折扣"},
    {ReportSectionId::giftCards, "giftCards", "PROGRAMS", "credit-card", "Gift Cards", "禮卡", "礼卡"},
    {ReportSectionId::loyalty, "loyalty", "PROGRAMS", "star", "Loyalty Points", "點數", "点数"},
    {ReportSectionId::packageLiability, "packageLiability", "PROGRAMS", "sparkle", "Package Liability", "套餐負債",
     "套餐负债"},
    {ReportSectionId::vouchers, "vouchers", "PROGRAMS", "ticket", "Gift Certificates", "服務券清單", "服务券清单"},
    {ReportSectionId::sessionHistory, "sessionHistory", "SESSIONS", "receipt", "Close-out history", "結班記錄",
     "结班记录"},
};

// This is the order of the rail's headings. railGroups matches sections to these strings by exact
// text, so a group spelled differently in kSections would drop its sections from the rail while
// sections() still listed them.
constexpr const char* kGroups[] = {"OVERVIEW", "SALES", "STAFF", "OPERATIONS", "CUSTOMERS", "PROGRAMS", "SESSIONS"};

// The sections this screen shows so far; the others join as they are built.
bool isBuilt(ReportSectionId id) {
    // A section reaches sectionIds only if it is named here, so a new row in kSections stays
    // hidden until its enumerator is added to this switch.
    switch (id) {
    case ReportSectionId::overview:
    case ReportSectionId::revenue:
    case ReportSectionId::payments:
    case ReportSectionId::discounts:
    case ReportSectionId::giftCards:
    case ReportSectionId::loyalty:
    case ReportSectionId::packageLiability:
    case ReportSectionId::sessionHistory:
    case ReportSectionId::salesDetail:
    case ReportSectionId::staff:
    case ReportSectionId::attendance:
    case ReportSectionId::laborCost:
    case ReportSectionId::appointments:
    case ReportSectionId::resourceUtil:
    case ReportSectionId::voids:
    case ReportSectionId::customers:
    case ReportSectionId::vouchers:
        return true;
    default:
        return false;
    }
}

// Indexes by the enumerator's number without a bounds check, so the rows of kSections must stand
// in the order of the enum. Revenue is the second row and therefore has to have the value 1;
// moving a row without moving its enumerator would give sections each other's names and titles.
const SectionInfo& infoOf(ReportSectionId id) { return kSections[static_cast<int>(id)]; }

QString titleOf(ReportSectionId id) {
    const SectionInfo& s = infoOf(id);
    return tr3(s.en, s.hant, s.hans);
}

QString moneyText(Money m) { return formatReportMoney(m.dollars()); }

// Turns the stored kind of a deposit row into its wording. A kind outside the three known ones is
// shown as it was stored, so a new kind appears untranslated instead of as a blank label.
QString kindLabel(const std::string& kind) {
    if (kind == "forfeit")
        return tr3("Kept on cancel/no-show", "取消／未到保留", "取消／未到保留");
    if (kind == "surplus")
        return tr3("Deposit above the bill", "定金超過帳單", "定金超过账单");
    if (kind == "reversal")
        return tr3("Reversed", "沖回", "冲回");
    return QString::fromStdString(kind);
}

// Shortens a booking id to its last six characters, for rows that have no customer name:
// "bk-1234567" becomes "234567". An id of six characters or fewer, the empty one included, is
// returned whole.
QString bookingSuffix(const std::string& id) {
    const QString text = QString::fromStdString(id);
    return text.size() > 6 ? text.right(6) : text;
}

// Dates and times are formatted with this fixed locale whatever the active language, so "h:mm AP"
// and the month-first dates look the same in all three wordings. The static is built once, on
// first use.
const QLocale& usLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so these numbers are useful for measuring intervals and not as a time of day. The navigator uses
// this when the ports bring no clock of their own.
std::chrono::milliseconds steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

QString reportSectionName(ReportSectionId id) { return QString::fromLatin1(infoOf(id).name); }

// The reverse of reportSectionName. The match is exact and case-sensitive, and an unknown or empty
// name gives nullopt, which jumpToSection treats as nothing to do.
std::optional<ReportSectionId> reportSectionFromName(const QString& name) {
    for (const SectionInfo& s : kSections)
        if (name == QLatin1String(s.name))
            return s.id;
    return std::nullopt;
}

// Export keys are a separate vocabulary from the section names: "sales_detail" leads to
// salesDetail and the singular "appointment" to appointments. Sections without a row here, such as
// overview, attendance and laborCost, cannot be reached by an export key, and selectExport ignores
// a key that finds nothing.
std::optional<ReportSectionId> sectionForExportKey(const QString& key) {
    static const std::pair<const char*, ReportSectionId> table[] = {
        {"revenue", ReportSectionId::revenue},
        {"payments", ReportSectionId::payments},
        {"sales_detail", ReportSectionId::salesDetail},
        {"staff", ReportSectionId::staff},
        {"appointment", ReportSectionId::appointments},
        {"resource", ReportSectionId::resourceUtil},
        {"voids", ReportSectionId::voids},
        {"customer", ReportSectionId::customers},
        {"discount", ReportSectionId::discounts},
        {"gift_card", ReportSectionId::giftCards},
        {"loyalty", ReportSectionId::loyalty},
        {"package_liability", ReportSectionId::packageLiability},
    };
    for (const auto& [k, id] : table)
        if (key == QLatin1String(k))
            return id;
    return std::nullopt;
}

// The keys the screen holds for its range, and the neighbours' headline figures.
struct ReportsScreenViewModel::Watches {
    using RevenueWatch = ReportFamily<reports::RevenueSummary>::Watch;
    using PaymentsWatch = ReportFamily<std::vector<reports::PaymentMethodRow>>::Watch;
    // Each pointer keeps one store key under watch, and resetting or replacing it gives that watch
    // up. Pointers that are conditional stay null: appointments is set for the live today range
    // and forfeits while the deposit details are open.
    std::unique_ptr<RevenueWatch> revenue;
    std::unique_ptr<RevenueWatch> compare;
    std::unique_ptr<PaymentsWatch> payments;
    std::unique_ptr<ReportFamily<reports::VoidedTicketsSummary>::Watch> voids;
    std::unique_ptr<ReportFamily<reports::AppointmentStats>::Watch> appointments;
    std::unique_ptr<ReportFamily<std::vector<reports::ForfeitedDepositRow>>::Watch> forfeits;
    std::unique_ptr<ReportFamily<reports::DiscountSummary>::Watch> discounts;
    std::unique_ptr<ReportFamily<reports::LoyaltySummary>::Watch> loyalty;
    std::unique_ptr<ReportFamily<reports::GiftCardSummary>::Watch> giftCards;
    std::unique_ptr<ReportFamily<reports::PackageLiabilitySummary>::Watch> packageLiability;
    // These hold the ranges one step before and after the current one. They are made without a
    // callback, so a neighbour's answer does not emit changed.
    std::vector<std::unique_ptr<RevenueWatch>> neighbourRevenue;
    std::vector<std::unique_ptr<PaymentsWatch>> neighbourPayments;
    std::vector<std::unique_ptr<ReportFamily<reports::AppointmentStats>::Watch>> neighbourAppointments;
};

ReportsScreenViewModel::ReportsScreenViewModel(ReportsScreenPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), store_(ports_.store), exportFolder_(defaultReportExportFolder()),
      rangePicker_(new DateRangePickerModel(this)),
      revenueSection_(new RevenueSectionModel(true, this)), paymentsSection_(new PaymentsSectionModel(true, this)),
      discountSection_(new ReportSectionFigures(this)), loyaltySection_(new ReportSectionFigures(this)),
      giftCardSection_(new ReportSectionFigures(this)), packageSection_(new ReportSectionFigures(this)), watches_(std::make_unique<Watches>()) {
    // The range has to be set before the navigator is built, since its constructor takes the
    // range's key and sectionIds reads program summaries under that key. The dereference relies on
    // the today preset having a range.
    range_ = *presetRange(RangePreset::today, today());
    lastRefreshed_ = ports_.screen.now();
    // The navigator speaks to the view through these two hooks, which become signals of this
    // object. It also needs a section count at once, taken here from a list in which the resource
    // section cannot yet be ruled out because its model does not exist.
    SectionNavigator::Clock clock = ports_.steadyClock ? ports_.steadyClock : steadyMilliseconds;
    SectionNavigator::Hooks hooks;
    hooks.scrollTo = [this](int index, bool animated) { emit scrollRequested(index, animated); };
    hooks.changed = [this] { emit navigationChanged(); };
    navigator_ = std::make_unique<SectionNavigator>(std::move(clock), ports_.screen.timers, std::move(hooks), range_.key());
    navigator_->setSectionCount(int(sectionIds().size()));
    rangePicker_->setFirstSelectable(QDate(2024, 1, 1));
    // The two dates may arrive in either order. A pick of March 10 and then March 3 is swapped
    // into March 3 to March 10, so the stored range keeps from on or before to. A single day
    // passes unchanged.
    connect(rangePicker_, &DateRangePickerModel::finished, this, [this](const QVariant& start, const QVariant& end) {
        if (!start.isValid() || !end.isValid() || start.isNull() || end.isNull())
            return; // a cancelled picker keeps the preset
        QDate a = start.toDate();
        QDate b = end.toDate();
        if (b < a)
            std::swap(a, b);
        setRange(RangePreset::custom, {a, b});
    });
    // The revenue block reads the range's summary and the deposit details as this screen has them.
    const auto syncRevenue = [this] {
        // The summary and the state word are read together from the same key, so the section is
        // not given figures of one range with the state of another. Without a store it gets no
        // summary and the state "loading".
        revenueSection_->setSummary(store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt, revenueState());
        revenueSection_->setForfeitDetails(forfeitOpen_, forfeitState(), forfeitRows());
    };
    connect(this, &ReportsScreenViewModel::changed, revenueSection_, syncRevenue);
    const auto syncPayments = [this] {
        paymentsSection_->setRows(store_ ? store_->paymentMethods().value(range_.key()) : std::nullopt, paymentsState());
    };
    connect(this, &ReportsScreenViewModel::changed, paymentsSection_, syncPayments);
    connect(paymentsSection_, &PaymentsSectionModel::printRequested, this, &ReportsScreenViewModel::printPayments);
    connect(paymentsSection_, &PaymentsSectionModel::exportRequested, this, &ReportsScreenViewModel::exportPaymentsCsv);
    connect(paymentsSection_, &PaymentsSectionModel::retryRequested, this, &ReportsScreenViewModel::retryPayments);
    connect(revenueSection_, &RevenueSectionModel::printRequested, this, &ReportsScreenViewModel::printRevenue);
    connect(revenueSection_, &RevenueSectionModel::exportRequested, this, &ReportsScreenViewModel::exportRevenueCsv);
    connect(revenueSection_, &RevenueSectionModel::forfeitToggleRequested, this,
            &ReportsScreenViewModel::toggleForfeitDetails);
    connect(revenueSection_, &RevenueSectionModel::forfeitRetryRequested, this, &ReportsScreenViewModel::retryForfeits);
    // These models must exist before watchRange runs below, because that is where they receive
    // their first range. Each gets a context of its own from sectionContext.
    staffSection_ = new StaffEarningsSectionModel(sectionContext(), this);
    attendanceSection_ = new AttendanceSectionModel(sectionContext(), this);
    laborCostSection_ = new LaborCostSectionModel(sectionContext(), this);
    salesDetailSection_ = new SalesDetailSectionModel(sectionContext(), this);
    appointmentSection_ = new AppointmentSectionModel(sectionContext(), this);
    resourceSection_ = new ResourceSectionModel(sectionContext(), this);
    voidsSection_ = new VoidedTicketsSectionModel(sectionContext(), this);
    customerSection_ = new CustomerSectionModel(sectionContext(), this);
    voucherSection_ = new VoucherReportSectionModel(sectionContext(), ports_.certificates, this);
    // The resource section leaves the list once an empty answer arrives.
    connect(resourceSection_, &ReportSectionModel::changed, this, &ReportsScreenViewModel::changed);
    // Texts are built when they are read, so a language change needs no new data. The two
    // refreshes rebuild the revenue and payments wording, changed and navigationChanged make the
    // view read titles and labels again, and the remaining section models are told one by one.
    ports_.screen.onLanguageChange(this, [this] {
        revenueSection_->refresh();
        paymentsSection_->refresh();
        emit changed();
        emit navigationChanged();
        for (ReportSectionModel* section : ownSections())
            section->languageChanged();
    });
    // Qt calls slots in the order they were connected, so the revenue and payments models have
    // been brought up to date by the time the program sections are.
    connect(this, &ReportsScreenViewModel::changed, this, &ReportsScreenViewModel::syncPrograms);
    connect(discountSection_, &ReportSectionFigures::printRequested, this, &ReportsScreenViewModel::printDiscounts);
    connect(loyaltySection_, &ReportSectionFigures::printRequested, this, &ReportsScreenViewModel::printLoyalty);
    connect(giftCardSection_, &ReportSectionFigures::printRequested, this, &ReportsScreenViewModel::printGiftCards);
    connect(giftCardSection_, &ReportSectionFigures::exportRequested, this, &ReportsScreenViewModel::exportGiftCardCsv);
    connect(packageSection_, &ReportSectionFigures::exportRequested, this, &ReportsScreenViewModel::exportPackageCsv);
    // A retry reads the section's summary again, an earlier one it holds too.
    connect(discountSection_, &ReportSectionFigures::retryRequested, this, [this] {
        if (store_)
            store_->discountSummary().reloadLive();
    });
    connect(loyaltySection_, &ReportSectionFigures::retryRequested, this, [this] {
        if (store_)
            store_->loyaltySummary().reloadLive();
    });
    connect(giftCardSection_, &ReportSectionFigures::retryRequested, this, [this] {
        if (store_)
            store_->giftCardSummary().reloadLive();
    });
    connect(packageSection_, &ReportSectionFigures::retryRequested, this, [this] {
        if (store_)
            store_->packageLiability().reloadLive();
    });
    if (ports_.settingsChanged)
        ports_.settingsChanged(this, [this] { emit changed(); });
    // Starting the watches does not itself emit changed, so the three sync calls fill the
    // sub-models with whatever the store already holds. Without them the sections would stay
    // unfilled until the first answer or range change.
    watchRange();
    syncRevenue();
    syncPayments();
    syncPrograms();
    // The session history is made only when the list contains its section, so a user limited to
    // their own reports gets none. The choice is made once here; a later change of permissions
    // does not create it.
    const auto ids = sectionIds();
    if (std::find(ids.begin(), ids.end(), ReportSectionId::sessionHistory) != ids.end())
        sessionHistory_ = ports_.makeSessionHistory ? ports_.makeSessionHistory(this, ports_.push) : nullptr;
}

// The print menus share this flag and may still be waiting when the screen closes. They hold the
// shared pointer and not this object, so they can read false after it is gone.
ReportsScreenViewModel::~ReportsScreenViewModel() { *alive_ = false; }

// Builds what a section model needs from its owner. The store, screen services and store name
// function are copied now, while the print service and export folder are fetched through this
// object on each call. The lambdas capture this, so a context must not be used after the view
// model is destroyed.
ReportSectionContext ReportsScreenViewModel::sectionContext() {
    ReportSectionContext c;
    c.screen = ports_.screen;
    c.store = store_;
    c.printService = [this] { return printService(); };
    c.storeName = ports_.storeName;
    c.exportFolder = [this] { return exportFolder_; };
    c.reportFailure = [this](const char* op, std::exception_ptr error) { reportFailure(op, error); };
    return c;
}

// Lists the models that take a range and language changes directly. A new model built on
// sectionContext has to be added here, or it will keep its old range after setRange.
std::vector<ReportSectionModel*> ReportsScreenViewModel::ownSections() const {
    return {staffSection_,       attendanceSection_, laborCostSection_, salesDetailSection_,
            appointmentSection_, resourceSection_,   voidsSection_,     customerSection_, voucherSection_};
}

QDate ReportsScreenViewModel::today() const { return ports_.screen.now().date(); }

QString ReportsScreenViewModel::rangeLabelText() const {
    return rangeLabel(preset_, range_, today(), activeLanguage());
}

QString ReportsScreenViewModel::compareLabel() const {
    return compareRangeSubLabel(preset_, range_).value_or(QString());
}

bool ReportsScreenViewModel::isCurrent() const { return isCurrentRange(preset_, range_, today()); }

// Shows the time of the last range change or refresh request, not the time an answer arrived. An
// afternoon request at 14:05 reads as "2:05 PM" after the translated prefix.
QString ReportsScreenViewModel::updatedText() const {
    return tr3("Updated ", "更新於 ", "更新于 ") + usLocale().toString(lastRefreshed_.time(), QStringLiteral("h:mm AP"));
}

// Decides which sections exist right now, from permissions, settings and the summaries already
// held. The result can change between calls, for example when an empty answer removes a section,
// so callers must not keep an index across a change.
std::vector<ReportSectionId> ReportsScreenViewModel::sectionIds() const {
    std::vector<ReportSectionId> ids;
    const bool all = !ports_.holds || ports_.holds(Permission::accessReports);
    // The variable all can be false only when ports_.holds is set, which is why it can be called
    // here without another check. Someone who may see just their own reports gets the staff
    // section alone.
    if (!all && ports_.holds(Permission::viewOwnReports)) {
        if (isBuilt(ReportSectionId::staff))
            ids.push_back(ReportSectionId::staff);
        return ids;
    }
    // An unset port is passed on as nullopt, which keeps "not known" distinct from a plain false.
    // The same goes for summaries that have not arrived, and the show functions decide what an
    // unknown means.
    OptionalSectionInputs in;
    const auto read = [](const std::function<std::optional<bool>()>& f) { return f ? f() : std::nullopt; };
    in.giftCardSaleEnabled = read(ports_.giftCardSaleEnabled);
    in.loyaltyEnabled = read(ports_.loyaltyEnabled);
    in.catalogueHasActivePackages = read(ports_.catalogueHasActivePackages);
    in.catalogueHasActiveCertificates = read(ports_.catalogueHasActiveCertificates);
    if (store_) {
        in.giftCards = store_->giftCardSummary().value(range_.key());
        in.loyalty = store_->loyaltySummary().value(range_.key());
        // Package liability is stored under one fixed key and not under the range, so changing the
        // dates does not alter this input.
        in.packageLiability = store_->packageLiability().value(kLiabilityKey);
    }
    for (const SectionInfo& s : kSections) {
        if (!isBuilt(s.id))
            continue;
        if ((s.id == ReportSectionId::giftCards && !showGiftCards(in)) || (s.id == ReportSectionId::loyalty && !showLoyalty(in)) ||
            (s.id == ReportSectionId::packageLiability && !showPackageLiability(in)))
            continue;
        // A resource section goes once an empty answer says the store has no resources.
        if (s.id == ReportSectionId::resourceUtil && resourceSection_ && !resourceSection_->listed())
            continue;
        ids.push_back(s.id);
    }
    return ids;
}

QVariantList ReportsScreenViewModel::sections() const {
    const auto ids = sectionIds();
    QVariantList out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const SectionInfo& s = infoOf(ids[i]);
        // Compares with the next visible section and not the next row of the table, so the mark
        // moves up when the last one is hidden. With all PROGRAMS sections showing it falls on
        // vouchers, because sessionHistory follows in another group. This needs a group's rows to
        // be adjacent in kSections.
        const bool last = i + 1 == ids.size() || QLatin1String(infoOf(ids[i + 1]).group) != QLatin1String(s.group);
        out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(s.name)},
                                  {QStringLiteral("title"), titleOf(s.id)},
                                  {QStringLiteral("group"), QString::fromLatin1(s.group)},
                                  {QStringLiteral("icon"), QString::fromLatin1(s.icon)},
                                  {QStringLiteral("lastInGroup"), last}});
    }
    return out;
}

// Regroups the same filtered list for the rail. The index stored with an item is its position in
// sectionIds, which is the number jumpTo expects, and not its place within the group. Groups left
// without items are dropped, and first is true for the first group that remains.
QVariantList ReportsScreenViewModel::railGroups() const {
    const auto ids = sectionIds();
    QVariantList out;
    for (const char* group : kGroups) {
        QVariantList items;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const SectionInfo& s = infoOf(ids[i]);
            if (QLatin1String(s.group) != QLatin1String(group))
                continue;
            items.push_back(QVariantMap{{QStringLiteral("index"), int(i)},
                                        {QStringLiteral("id"), QString::fromLatin1(s.name)},
                                        {QStringLiteral("title"), titleOf(s.id)},
                                        {QStringLiteral("icon"), QString::fromLatin1(s.icon)}});
        }
        if (!items.isEmpty())
            out.push_back(QVariantMap{{QStringLiteral("title"), QString::fromLatin1(group)},
                                      {QStringLiteral("first"), out.isEmpty()},
                                      {QStringLiteral("items"), items}});
    }
    return out;
}

QString ReportsScreenViewModel::stickyLabel() const {
    const auto ids = sectionIds();
    const int i = navigator_->active();
    // The list may have become shorter since the navigator last set its active index, so an index
    // outside it gives an empty label instead of reading past the end.
    return i >= 0 && i < int(ids.size()) ? titleOf(ids[std::size_t(i)]) : QString();
}

// ---- range ----

void ReportsScreenViewModel::setRange(RangePreset preset, ReportRange range) {
    // The order matters: preset and range come first because watchRange builds its keys from them,
    // the navigator learns the new key next, and changed goes out last so that listeners read the
    // finished state. Before the navigator exists the range is stored and nothing else happens.
    preset_ = preset;
    range_ = range;
    lastRefreshed_ = ports_.screen.now();
    if (!navigator_)
        return;
    watchRange();
    navigator_->rangeChanged(range_.key());
    emit changed();
}

// An unknown name is ignored. A known preset for which presetRange has no dates keeps the current
// range and changes the preset alone.
void ReportsScreenViewModel::setPreset(const QString& name) {
    const auto preset = rangePresetFromName(name);
    if (!preset)
        return;
    setRange(*preset, presetRange(*preset, today()).value_or(range_));
}

// Stepping keeps the preset, so preset_ can still be today while range_ is yesterday. That is why
// code about the live day tests isCurrent() as well as the preset. A single step lands on a key
// that watchRange already holds for revenue and payments.
void ReportsScreenViewModel::step(int delta) { setRange(preset_, neighborOf(preset_, range_, delta)); }

void ReportsScreenViewModel::jumpToCurrent() {
    // A custom range has no current period of its own, so it goes to this week's dates while the
    // preset stays custom. Other presets go to their own range around today.
    setRange(preset_, preset_ == RangePreset::custom ? *presetRange(RangePreset::week, today())
                                                      : *presetRange(preset_, today()));
}

void ReportsScreenViewModel::openRangePicker() {
    // The limits are set again on each opening because the date can move on while the screen stays
    // open. Days after today cannot be picked.
    rangePicker_->setToday(today());
    rangePicker_->setLastSelectable(today());
    rangePicker_->open(range_.from, range_.to);
}

void ReportsScreenViewModel::refresh() {
    if (store_)
        store_->reloadAll();
    lastRefreshed_ = ports_.screen.now();
    emit changed();
}

// Moves the screen's watches to the current range. A complete new set is built beside the old one
// and then swapped in, after which the section models get the range. Callbacks hold a QPointer and
// return early or skip their work if the view model is gone by the time a read settles.
void ReportsScreenViewModel::watchRange() {
    if (!store_)
        return;
    const QPointer<ReportsScreenViewModel> self(this);
    const auto settled = [self] {
        if (self)
            emit self->changed();
    };
    // The key is captured by value, since range_ may have moved on when the callback runs. A
    // failure is then filed only if the screen still shows that range, while changed is emitted
    // either way.
    const QString key = range_.key();
    const auto revenueSettled = [self, key] {
        if (!self)
            return;
        if (const auto failure = self->store_->revenueSummary().failure(key); failure && self->range_.key() == key)
            self->reportFailure("revenue", failure);
        emit self->changed();
    };
    Watches fresh;
    // The new keys first: a key both ranges share is never let go and read again.
    fresh.revenue = store_->revenueSummary().watch(range_.key(), revenueSettled);
    fresh.compare = store_->revenueSummary().watch(comparePeriod(range_).key(), settled);
    const auto paymentsSettled = [self, key] {
        if (!self)
            return;
        if (const auto failure = self->store_->paymentMethods().failure(key); failure && self->range_.key() == key)
            self->reportFailure("payments", failure);
        emit self->changed();
    };
    fresh.payments = store_->paymentMethods().watch(range_.key(), paymentsSettled);
    fresh.voids = store_->voidedTickets().watch(range_.key(), settled);
    const auto reported = [self](const char* op, std::exception_ptr failure) {
        if (self && failure)
            self->reportFailure(op, failure);
        if (self)
            emit self->changed();
    };
    // The lambda checks self itself because the failure is looked up before reported is entered,
    // and that lookup goes through self->store_.
    fresh.discounts = store_->discountSummary().watch(
        key, [self, key, reported] { reported("discounts", self ? self->store_->discountSummary().failure(key) : nullptr); });
    fresh.loyalty = store_->loyaltySummary().watch(
        key, [self, key, reported] { reported("loyalty", self ? self->store_->loyaltySummary().failure(key) : nullptr); });
    fresh.giftCards = store_->giftCardSummary().watch(
        key, [self, key, reported] { reported("gift-cards", self ? self->store_->giftCardSummary().failure(key) : nullptr); });
    // The key does not depend on the range, so the existing watch is carried over instead of being
    // made again. It has to be moved into fresh, because the assignment below replaces the whole
    // set and would otherwise drop it.
    fresh.packageLiability = watches_->packageLiability
                                 ? std::move(watches_->packageLiability)
                                 : store_->packageLiability().watch(kLiabilityKey, [self, reported] {
                                       reported("package-liability",
                                                self ? self->store_->packageLiability().failure(kLiabilityKey) : nullptr);
                                   });
    // Appointment figures feed the strip for the present day, so they are watched just for the
    // today preset when it has not been stepped away from. For other ranges the pointer stays null
    // and the swap releases an older watch.
    const bool todayLive = preset_ == RangePreset::today && isCurrent();
    if (todayLive)
        fresh.appointments = store_->appointmentStats().watch(range_.key(), settled);
    if (forfeitOpen_)
        fresh.forfeits = store_->forfeitedDeposits().watch(range_.key(), forfeitsSettled());
    // Holds the headline figures of the ranges on both sides, so a step forwards or backwards
    // finds its key already watched. The inner key hides the outer one and belongs to the
    // neighbour.
    for (int delta : {-1, 1}) {
        const QString key = neighborOf(preset_, range_, delta).key();
        fresh.neighbourRevenue.push_back(store_->revenueSummary().watch(key));
        fresh.neighbourPayments.push_back(store_->paymentMethods().watch(key));
        if (todayLive)
            fresh.neighbourAppointments.push_back(store_->appointmentStats().watch(key));
    }
    *watches_ = std::move(fresh);
    for (ReportSectionModel* section : ownSections())
        if (section)
            section->setRange(range_);
}

// ---- navigation ----

void ReportsScreenViewModel::jumpTo(int index) { navigator_->jumpTo(index); }

// Converts a section into its position in the visible list. A section that is hidden by
// permissions, settings or an empty answer has no position, so the request is logged and dropped
// and the view stays where it is.
void ReportsScreenViewModel::jumpToId(ReportSectionId id) {
    const auto ids = sectionIds();
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) {
        qDebug().noquote() << "jumpToId: section" << reportSectionName(id) << "not visible, skip";
        return;
    }
    navigator_->jumpTo(int(it - ids.begin()));
}

void ReportsScreenViewModel::jumpToSection(const QString& name) {
    if (const auto id = reportSectionFromName(name))
        jumpToId(*id);
}

void ReportsScreenViewModel::openAt(const QString& section) { jumpToSection(section); }

void ReportsScreenViewModel::selectExport(const QString& key) {
    if (const auto id = sectionForExportKey(key))
        jumpToId(*id);
}

// Leads from a headline tile to the section that explains it. Tickets and the average ticket share
// the sales detail, and tips go to the staff section. Other keys do nothing.
void ReportsScreenViewModel::kpiTap(const QString& key) {
    if (key == u"revenue")
        jumpToId(ReportSectionId::revenue);
    else if (key == u"tickets" || key == u"avgTicket")
        jumpToId(ReportSectionId::salesDetail);
    else if (key == u"tips")
        jumpToId(ReportSectionId::staff);
}

void ReportsScreenViewModel::reportPositions(const QVariantList& items) {
    std::vector<ItemEdge> edges;
    edges.reserve(std::size_t(items.size()));
    for (const QVariant& v : items) {
        const QVariantMap m = v.toMap();
        edges.push_back({m.value(QStringLiteral("index")).toInt(), m.value(QStringLiteral("leading")).toDouble(),
                         m.value(QStringLiteral("trailing")).toDouble()});
    }
    // The count is brought up to date before the positions are handed on, because the edges carry
    // indexes into the list as it is now. A missing map entry reads as 0 through QVariant.
    navigator_->setSectionCount(int(sectionIds().size()));
    navigator_->positionsChanged(std::move(edges));
}

void ReportsScreenViewModel::stickyTap() {
    // When the first section is active the tap is not passed on to the navigator.
    if (navigator_->active() != 0)
        navigator_->stickyTap();
}

// ---- key figures ----

QString ReportsScreenViewModel::kpiCaption() const {
    // The wording follows the length of the range and not the preset: one day, wherever it came
    // from, is compared with last week, and a longer range with the period before it.
    return range_.from == range_.to ? tr3("vs last week", "對比上週", "对比上周")
                                    : tr3("vs previous period", "對比上一期", "对比上一期");
}

QVariantList ReportsScreenViewModel::kpiTiles() const {
    QVariantList out;
    const auto current = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    const QString caption = kpiCaption();
    // Until the summary arrives the same four keys are returned with dashes, so the view keeps its
    // four tiles. They cannot be tapped and show no comparison.
    if (!current) {
        for (const char* key : {"revenue", "tickets", "avgTicket", "tips"})
            out.push_back(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                                      {QStringLiteral("label"), QStringLiteral("\u2014")},
                                      {QStringLiteral("value"), QStringLiteral("\u2014")},
                                      {QStringLiteral("hasDelta"), false},
                                      {QStringLiteral("caption"), caption},
                                      {QStringLiteral("tappable"), false}});
        return out;
    }
    // No null check is needed on the store here, because a current summary can have come only from
    // it.
    const auto previous = store_->revenueSummary().value(comparePeriod(range_).key());
    const bool noTickets = current->ticketCount == 0;
    const auto tile = [&](const char* key, const QString& label, const QString& value, double now, double before) {
        QVariantMap m{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("label"), label},
                      {QStringLiteral("value"), value},    {QStringLiteral("caption"), caption},
                      {QStringLiteral("tappable"), true},  {QStringLiteral("hasDelta"), previous.has_value()}};
        if (previous) {
            // With no tickets in the current range every tile gets the default DeltaResult instead
            // of a computed one. A day with 0 tickets against 500.00 last time is therefore not
            // passed to classifyDelta as a drop to zero.
            const DeltaResult d = noTickets ? DeltaResult{} : classifyDelta(now, before);
            m.insert(QStringLiteral("deltaKind"), deltaKindName(d.kind));
            m.insert(QStringLiteral("deltaText"), deltaText(d));
        }
        out.push_back(m);
    };
    // The zero summary just lets the four calls below read their earlier figure without a branch.
    // When previous is missing, hasDelta is false and those zeros do not enter the tile.
    const reports::RevenueSummary p = previous.value_or(reports::RevenueSummary{});
    tile("revenue", tr3("Revenue", "營收", "营收"), formatKpiCurrency(current->netSales.dollars()),
         current->netSales.dollars(), p.netSales.dollars());
    tile("tickets", tr3("Tickets", "票數", "票数"), QString::number(current->ticketCount), double(current->ticketCount),
         double(p.ticketCount));
    tile("avgTicket", tr3("Avg Ticket", "平均單價", "平均单价"), formatKpiCurrency(current->avgTicket.dollars()),
         current->avgTicket.dollars(), p.avgTicket.dollars());
    tile("tips", tr3("Tips", "小費", "小费"), moneyText(current->tips), current->tips.dollars(), p.tips.dollars());
    return out;
}

// ---- anomaly bar and appointment strip ----

QVariantList ReportsScreenViewModel::anomalyPills() const {
    // Builds the warning pills for refunds, discounts and voids. It waits for both the revenue
    // summary and the payment rows, since the refund pill combines them. Voids are optional: until
    // they arrive the count is 0 and their pill is left out.
    QVariantList out;
    if (!store_)
        return out;
    const auto revenue = store_->revenueSummary().value(range_.key());
    const auto payments = store_->paymentMethods().value(range_.key());
    if (!revenue || !payments)
        return out;
    std::int64_t refundCount = 0;
    for (const auto& p : *payments)
        refundCount += p.refundsCount;
    const Money refundAmount = revenue->refundsInPeriod;
    const std::int64_t gross = revenue->grossSales.cents();
    // Both amounts stay integers, so the comparison below has no rounding. With a negative gross
    // the test is mirrored: -10.00 of -100.00 shows, -9.99 does not. A gross of exactly zero gives
    // no pill.
    const std::int64_t discounts = revenue->discounts.cents();
    // At least 10 % of gross, decided on whole cents: 10.00 of 100.00 shows, 9.99 does not.
    const bool discountFlag = gross > 0 ? discounts * 10 >= gross : gross < 0 && discounts * 10 <= gross;
    const auto voids = store_->voidedTickets().value(range_.key());
    const std::int64_t voidCount = voids ? voids->count : 0;
    const double voidAmount = voids ? voids->totalAmount.dollars() : 0.0;
    const auto pill = [&](const char* kind, const char* icon, const QString& text, const char* section) {
        out.push_back(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                  {QStringLiteral("icon"), QString::fromLatin1(icon)},
                                  {QStringLiteral("text"), text},
                                  {QStringLiteral("section"), QString::fromLatin1(section)}});
    };
    // The amount comes from the revenue summary and the count from the payment rows, and either
    // one is enough to show the pill. A count without an amount still appears, with the money part
    // as zero.
    if (refundAmount.isPositive() || refundCount > 0) {
        const QString count = tr3(refundCount == 1 ? QStringLiteral("1 refund") : QString::number(refundCount) + QStringLiteral(" refunds"),
                                  QString::number(refundCount) + QStringLiteral(" 筆退款"),
                                  QString::number(refundCount) + QStringLiteral(" 笔退款"));
        pill("refunds", "undo", moneyText(refundAmount) + QStringLiteral(" · ") + count, "payments");
    }
    if (discountFlag) {
        // The flag is false for a gross of zero, so this division has a nonzero divisor. The
        // percentage is rounded to the nearest whole number: 12.50 of 100.00 is 12.5 and shows as
        // 13%.
        const QString pct = QString::number(std::llround(double(discounts) / double(gross) * 100.0));
        pill("discounts", "tag",
             tr3(QStringLiteral("Discounts ") + pct + QStringLiteral("% of gross"), QStringLiteral("折扣占毛收 ") + pct + u'%',
                 QStringLiteral("折扣占毛收 ") + pct + u'%'),
             "discounts");
    }
    if (voidCount > 0) {
        const QString count = tr3(voidCount == 1 ? QStringLiteral("1 void") : QString::number(voidCount) + QStringLiteral(" voids"),
                                  QString::number(voidCount) + QStringLiteral(" 筆作廢"),
                                  QString::number(voidCount) + QStringLiteral(" 笔作废"));
        // Void amounts are shown in whole dollars, unlike the refund amount: 45.60 with two voids
        // reads "$46 · 2 voids".
        pill("voids", "block", u'$' + QString::number(std::llround(voidAmount)) + QStringLiteral(" · ") + count, "voids");
    }
    return out;
}

// The single gate of the appointment strip. It answers only for the today preset while its range
// is the current day, and a total of zero counts as nothing to show. The visibility, total and
// counts getters all go through it, so they appear and vanish together.
std::optional<reports::AppointmentStats> ReportsScreenViewModel::todaysAppointments() const {
    if (!store_ || preset_ != RangePreset::today || !isCurrent())
        return std::nullopt;
    const auto stats = store_->appointmentStats().value(range_.key());
    if (!stats || stats->total <= 0)
        return std::nullopt;
    return stats;
}

bool ReportsScreenViewModel::pulseVisible() const { return todaysAppointments().has_value(); }

QString ReportsScreenViewModel::pulseTotal() const {
    const auto stats = todaysAppointments();
    return stats ? QString::number(stats->total) : QString();
}

QString ReportsScreenViewModel::pulseLabel() const { return tr3("Appointments", "預約分析", "预约分析").toLower(); }

QString ReportsScreenViewModel::pulseCounts() const {
    const auto stats = todaysAppointments();
    if (!stats)
        return {};
    // Each arg call fills the lowest numbered placeholder left, so the order of the calls must
    // match %1, %2, %3. Values 5, 3 and 1 give "5 done · 3 scheduled · 1 no-show".
    return tr3(QStringLiteral("%1 done · %2 scheduled · %3 no-show"), QStringLiteral("%1 完成 · %2 未到 · %3 no-show"),
               QStringLiteral("%1 完成 · %2 未到 · %3 no-show"))
        .arg(stats->completed)
        .arg(stats->scheduled)
        .arg(stats->noShow);
}

// ---- revenue ----

QString ReportsScreenViewModel::revenueState() const {
    // A held value is tested before a failure, so a range that has both is "ready" and keeps its
    // figures on screen. Neither one means the read is still open. familyState, used by the
    // program sections, tests them the other way round.
    if (!store_)
        return QStringLiteral("loading");
    if (store_->revenueSummary().value(range_.key()))
        return QStringLiteral("ready");
    if (store_->revenueSummary().failure(range_.key()))
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

QVariantList ReportsScreenViewModel::revenueRows() const {
    const auto r = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    return r ? revenueSectionRows(*r) : QVariantList{};
}

QVariantList ReportsScreenViewModel::adjustmentRows() const {
    const auto r = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    return r ? revenueAdjustmentRows(*r) : QVariantList{};
}

QString ReportsScreenViewModel::forfeitTotal() const {
    const auto r = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    // A zero total gives an empty text, the same as no summary at all, so the caller cannot tell
    // the two apart from this alone.
    if (!r || r->forfeitedDepositIncome.isZero())
        return {};
    return signedReportMoney(r->forfeitedDepositIncome.dollars());
}

// Makes the callback for the deposit watch, used both when the range changes with the details open
// and when they are opened. The key is fixed when the callback is made, so a failure for a range
// the screen has since left is not filed.
std::function<void()> ReportsScreenViewModel::forfeitsSettled() {
    const QPointer<ReportsScreenViewModel> self(this);
    const QString key = range_.key();
    return [self, key] {
        if (!self)
            return;
        if (const auto failure = self->store_->forfeitedDeposits().failure(key); failure && self->range_.key() == key)
            self->reportFailure("forfeited-deposits", failure);
        emit self->changed();
    };
}

void ReportsScreenViewModel::toggleForfeitDetails() {
    // The deposit rows are watched only while the details are open. Opening starts the watch for
    // the current range, and closing drops it. The flag is kept across range changes, where
    // watchRange uses it to watch the new key.
    forfeitOpen_ = !forfeitOpen_;
    if (forfeitOpen_ && store_) {
        const QPointer<ReportsScreenViewModel> self(this);
        watches_->forfeits = store_->forfeitedDeposits().watch(range_.key(), forfeitsSettled());
    } else {
        watches_->forfeits.reset();
    }
    emit changed();
}

QString ReportsScreenViewModel::forfeitState() const {
    // "closed" comes before any look at the store, so rows that are still held there do not count
    // as ready once the details are folded away.
    if (!store_ || !forfeitOpen_)
        return QStringLiteral("closed");
    if (store_->forfeitedDeposits().value(range_.key()))
        return QStringLiteral("ready");
    if (store_->forfeitedDeposits().failure(range_.key()))
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

QVariantList ReportsScreenViewModel::forfeitRows() const {
    QVariantList out;
    if (!store_ || !forfeitOpen_)
        return out;
    const auto rows = store_->forfeitedDeposits().value(range_.key());
    if (!rows)
        return out;
    for (const auto& r : *rows) {
        // createdAt is in milliseconds since the epoch, and Qt turns it into the local time of the
        // machine, so the shown date follows that time zone.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(r.createdAt);
        out.push_back(QVariantMap{
            {QStringLiteral("label"), kindLabel(r.kind)},
            {QStringLiteral("who"), r.customerName ? QString::fromStdString(*r.customerName) : bookingSuffix(r.cloudBookingId)},
            {QStringLiteral("when"), usLocale().toString(at, QStringLiteral("MM/dd/yyyy HH:mm"))},
            {QStringLiteral("amount"), signedReportMoney(r.amount.dollars())},
            {QStringLiteral("negative"), r.amount.isNegative()}});
    }
    return out;
}

// ---- retries and failures ----

void ReportsScreenViewModel::reportFailure(const char* op, std::exception_ptr error) {
    // Files a failure with the operation both in the message and as a context field. The sections
    // reach it through their context, so their failures carry the same "ReportsScreen" prefix.
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["op"] = op;
    ports_.screen.file(
        obs::failureEvent(std::string("ReportsScreen ") + op + " failed: " + obs::errorTypeName(error), error, std::move(context)));
}

namespace {
// Reads a key again and turns an exception into a call of failed, so none stays in a task nobody
// awaits. The key and the callback are taken by value because the coroutine can outlive the
// caller's arguments. The family is a bare pointer and must outlive the read.
template <class T> QCoro::Task<> readAgain(ReportFamily<T>* family, QString key, std::function<void(std::exception_ptr)> failed) {
    try {
        co_await family->read(key);
    } catch (...) {
        failed(std::current_exception());
    }
}
} // namespace

// The watch of the key files the failure when the read settles.
template <class T> void ReportsScreenViewModel::retry(ReportFamily<T>& family, const QString& key) {
    // The returned task is dropped, which does not stop the read, since QCoro tasks start at once
    // and run on. The empty callback avoids filing the same failure twice. changed is emitted
    // right away so the section can show the state as it stands after the read began.
    readAgain<T>(&family, key, [](std::exception_ptr) {});
    emit changed();
}

void ReportsScreenViewModel::retryRevenue() {
    if (store_)
        retry(store_->revenueSummary(), range_.key());
}

void ReportsScreenViewModel::retryPayments() {
    if (store_)
        retry(store_->paymentMethods(), range_.key());
}

QString ReportsScreenViewModel::paymentsState() const {
    if (!store_)
        return QStringLiteral("loading");
    if (store_->paymentMethods().value(range_.key()))
        return QStringLiteral("ready");
    if (store_->paymentMethods().failure(range_.key()))
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

// A retry makes sense only with the details open, because closing them has given up the watch that
// would report the outcome.
void ReportsScreenViewModel::retryForfeits() {
    if (store_ && forfeitOpen_)
        retry(store_->forfeitedDeposits(), range_.key());
}

// ---- export ----

void ReportsScreenViewModel::saveCsv(const QString& name, const QString& text) {
    // An exception on the way is filed and also shown to the user with the file's name, so nothing
    // propagates to the button's slot. The toast service may be missing, in which case the failure
    // is still filed.
    try {
        const QString path = saveReportCsv(exportFolder_, name, text);
        if (ports_.screen.toast)
            ports_.screen.toast->success(reportSavedText(path));
    } catch (...) {
        reportFailure("export-csv", std::current_exception());
        if (ports_.screen.toast)
            ports_.screen.toast->error(reportSaveFailedText(name, std::current_exception()), true);
    }
}

void ReportsScreenViewModel::exportRevenueCsv() {
    const auto r = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    if (!r)
        return;
    saveCsv(reportFilename(QStringLiteral("revenue"), range_.dateRange()), buildRevenueCsv(activeLanguage(), *r));
}

void ReportsScreenViewModel::exportPaymentsCsv() {
    const auto rows = store_ ? store_->paymentMethods().value(range_.key()) : std::nullopt;
    // An empty list is treated like a missing one, so no file holding headings alone is written.
    if (!rows || rows->empty())
        return;
    saveCsv(reportFilename(QStringLiteral("payments"), range_.dateRange()), buildPaymentsCsv(activeLanguage(), *rows));
}

// A new service is made for each print, so the receipts object is asked for at that moment and not
// kept from when the screen opened. The print menus then copy the service into their actions.
ReportPrintService ReportsScreenViewModel::printService() const {
    return ReportPrintService(ports_.receiptRepository, ports_.receipts ? ports_.receipts() : nullptr,
                              ports_.previewPdf);
}

namespace {

// The arguments are taken by value because the coroutine continues after its caller has returned,
// and references could dangle across the co_await. noteReportPdfFace has to come before printPdf,
// since the document is moved away there.
QCoro::Task<> printRevenuePdf(ReportPrintService service, ScreenServices screen, reports::RevenueSummary summary,
                              QString store, utils::date_range::DateRange range) {
    const PdfMoney money = reportPdfMoney;
    QCoro::Task<ReportPdfDocument> building = ReportPdfBuilder::revenue(summary, money, store, range);
    ReportPdfDocument document = co_await std::move(building);
    noteReportPdfFace(screen, document);
    co_await service.printPdf(std::move(document));
}

QCoro::Task<> printRevenueReceipt(ReportPrintService service, reports::RevenueSummary summary,
                                  utils::date_range::DateRange range) {
    nlohmann::ordered_json data = reports::toJson(summary);
    co_await service.printThermal(std::move(data), range, ReportPrintSection::revenue);
}

QCoro::Task<> printPaymentsPdf(ReportPrintService service, ScreenServices screen,
                               std::vector<reports::PaymentMethodRow> rows, QString store,
                               utils::date_range::DateRange range) {
    const PdfMoney money = reportPdfMoney;
    const PdfMethodLabel label = [](const QString& method) { return utils::paymentMethodLabel(activeLanguage(), method); };
    QCoro::Task<ReportPdfDocument> building = ReportPdfBuilder::payments(std::move(rows), money, store, range, label);
    ReportPdfDocument document = co_await std::move(building);
    noteReportPdfFace(screen, document);
    co_await service.printPdf(std::move(document));
}

QCoro::Task<> printPaymentsReceipt(ReportPrintService service, std::vector<reports::PaymentMethodRow> rows,
                                   utils::date_range::DateRange range) {
    // A thermal print of payments takes an array with one object per row, while the revenue
    // receipt passes a single object. The section argument tells the service which shape it is
    // getting.
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (const reports::PaymentMethodRow& row : rows)
        data.push_back(reports::toJson(row));
    co_await service.printThermal(std::move(data), range, ReportPrintSection::payments);
}

} // namespace

void ReportsScreenViewModel::printPayments() {
    const auto rows = store_ ? store_->paymentMethods().value(range_.key()) : std::nullopt;
    if (!rows)
        return;
    // Everything the two actions need is copied here, before the menu opens. Changing the range or
    // receiving new figures while the menu is up does not alter what is printed, and the actions
    // do not touch this object. The shared flag lets the menu find out whether the screen still
    // exists.
    const ReportPrintService service = printService();
    const ScreenServices screen = ports_.screen;
    const std::vector<reports::PaymentMethodRow> methods = *rows;
    const QString store = ports_.storeName ? ports_.storeName() : QString();
    const utils::date_range::DateRange range = range_.dateRange();
    const std::shared_ptr<bool> alive = alive_;
    ReportPrintAction pdf = [service, screen, methods, store, range] {
        return printPaymentsPdf(service, screen, methods, store, range);
    };
    ReportPrintAction receipt = [service, methods, range] { return printPaymentsReceipt(service, methods, range); };
    utils::detach(showReportPrintMenu(screen, [alive] { return *alive; }, std::move(pdf), std::move(receipt)), {});
}

void ReportsScreenViewModel::printRevenue() {
    const auto r = store_ ? store_->revenueSummary().value(range_.key()) : std::nullopt;
    if (!r)
        return;
    const ReportPrintService service = printService();
    const ScreenServices screen = ports_.screen;
    const reports::RevenueSummary summary = *r;
    const QString store = ports_.storeName ? ports_.storeName() : QString();
    const utils::date_range::DateRange range = range_.dateRange();
    const std::shared_ptr<bool> alive = alive_;
    ReportPrintAction pdf = [service, screen, summary, store, range] {
        return printRevenuePdf(service, screen, summary, store, range);
    };
    ReportPrintAction receipt = [service, summary, range] { return printRevenueReceipt(service, summary, range); };
    utils::detach(showReportPrintMenu(screen, [alive] { return *alive; }, std::move(pdf), std::move(receipt)), {});
}

// ---- discounts, loyalty, gift cards and package liability ----

namespace {

// Tests the failure first, so a key with both an old value and a failed reload counts as "failed".
// The view passed next to it may still hold the older figures.
template <class T> QString familyState(ReportFamily<T>& family, const QString& key) {
    if (family.failure(key))
        return QStringLiteral("failed");
    if (family.value(key))
        return QStringLiteral("ready");
    return QStringLiteral("loading");
}

// Picks the PDF builder by summary type. The general template has no body, so asking for a type
// without a specialisation fails to compile; a new printable summary needs an entry here and a
// matching toJson for the receipt.
template <class T> struct PdfOf;
template <> struct PdfOf<reports::DiscountSummary> {
    static constexpr auto build = &ReportPdfBuilder::discounts;
};
template <> struct PdfOf<reports::LoyaltySummary> {
    static constexpr auto build = &ReportPdfBuilder::loyalty;
};
template <> struct PdfOf<reports::GiftCardSummary> {
    static constexpr auto build = &ReportPdfBuilder::giftCards;
};

template <class T>
QCoro::Task<> printSummaryPdf(ReportPrintService service, ScreenServices screen, T summary, QString store,
                              utils::date_range::DateRange range) {
    const PdfMoney money = reportPdfMoney;
    QCoro::Task<ReportPdfDocument> building = PdfOf<T>::build(summary, money, store, range);
    ReportPdfDocument document = co_await std::move(building);
    noteReportPdfFace(screen, document);
    co_await service.printPdf(std::move(document));
}

template <class T>
QCoro::Task<> printSummaryReceipt(ReportPrintService service, T summary, utils::date_range::DateRange range,
                                  ReportPrintSection section) {
    nlohmann::ordered_json data = reports::toJson(summary);
    co_await service.printThermal(std::move(data), range, section);
}

} // namespace

// Pushes state, figures and the last two flags, for printing and for export, to the four program
// sections. It runs on each changed and after a table is unfolded, and reads the store without
// starting any request. The flags agree with the signals connected in the constructor: discounts
// and loyalty offer no export, and package liability offers no print.
void ReportsScreenViewModel::syncPrograms() {
    if (!store_)
        return;
    const QString key = range_.key();
    const auto discount = store_->discountSummary().value(key);
    discountSection_->set(familyState(store_->discountSummary(), key), discount ? discountView(*discount) : QVariantMap{},
                          true, false);
    const auto loyalty = store_->loyaltySummary().value(key);
    loyaltySection_->set(familyState(store_->loyaltySummary(), key), loyalty ? loyaltyView(*loyalty) : QVariantMap{},
                         loyalty.has_value(), false);
    const auto giftCards = store_->giftCardSummary().value(key);
    giftCardSection_->set(familyState(store_->giftCardSummary(), key), giftCards ? giftCardView(*giftCards) : QVariantMap{},
                          giftCards.has_value(), giftCardExportable(giftCards));
    // Read under the fixed key, so these figures stay the same whatever dates are chosen. The view
    // also depends on the two expanded flags, which is why togglePackageTable has to call this
    // function.
    const auto liability = store_->packageLiability().value(kLiabilityKey);
    QVariantMap view;
    if (liability) {
        view = packageLiabilityView(*liability, packageActiveExpanded_, packageExpiredExpanded_);
    }
    packageSection_->set(familyState(store_->packageLiability(), kLiabilityKey), view, false,
                         packageLiabilityHasActivity(liability));
}

void ReportsScreenViewModel::togglePackageTable(const QString& which) {
    if (which == u"active")
        packageActiveExpanded_ = !packageActiveExpanded_;
    else if (which == u"expired")
        packageExpiredExpanded_ = !packageExpiredExpanded_;
    else
        return;
    // Unfolding a table changes one section's view and no data, so the programs are synced
    // directly instead of emitting changed, which would refresh the whole screen. An unknown table
    // name has returned before this point.
    syncPrograms();
}

// The shared print path of discounts, loyalty and gift cards, working on a copy of the summary as
// printRevenue does. T selects the PDF builder through PdfOf, while section names the receipt
// layout, so the two must describe the same report.
template <class T> void ReportsScreenViewModel::openPrintMenu(T summary, ReportPrintSection section) {
    const ReportPrintService service = printService();
    const ScreenServices screen = ports_.screen;
    const QString store = ports_.storeName ? ports_.storeName() : QString();
    const utils::date_range::DateRange range = range_.dateRange();
    const std::shared_ptr<bool> alive = alive_;
    ReportPrintAction pdf = [service, screen, summary, store, range] {
        return printSummaryPdf<T>(service, screen, summary, store, range);
    };
    ReportPrintAction receipt = [service, summary, range, section] {
        return printSummaryReceipt<T>(service, summary, range, section);
    };
    utils::detach(showReportPrintMenu(screen, [alive] { return *alive; }, std::move(pdf), std::move(receipt)), {});
}

void ReportsScreenViewModel::printDiscounts() {
    // Without a store or a summary the tap does nothing. The discount section needs this check in
    // particular, as syncPrograms offers its print flag even before figures have arrived.
    if (const auto s = store_ ? store_->discountSummary().value(range_.key()) : std::nullopt)
        openPrintMenu(*s, ReportPrintSection::discounts);
}

void ReportsScreenViewModel::printLoyalty() {
    if (const auto s = store_ ? store_->loyaltySummary().value(range_.key()) : std::nullopt)
        openPrintMenu(*s, ReportPrintSection::loyalty);
}

void ReportsScreenViewModel::printGiftCards() {
    if (const auto s = store_ ? store_->giftCardSummary().value(range_.key()) : std::nullopt)
        openPrintMenu(*s, ReportPrintSection::giftCards);
}

void ReportsScreenViewModel::exportGiftCardCsv() {
    const auto s = store_ ? store_->giftCardSummary().value(range_.key()) : std::nullopt;
    // The optional is dereferenced below without another check, so giftCardExportable has to
    // answer false for an empty one.
    if (!giftCardExportable(s))
        return;
    saveCsv(reportFilename(QStringLiteral("gift_cards"), range_.dateRange()), buildGiftCardCsv(*s, activeLanguage()));
}

void ReportsScreenViewModel::exportPackageCsv() {
    const auto s = store_ ? store_->packageLiability().value(kLiabilityKey) : std::nullopt;
    // As with gift cards, this test must reject an empty optional, because *s is read below. The
    // range goes into the file name alone; the figures come from the fixed key and do not vary
    // with it.
    if (!packageLiabilityHasActivity(s))
        return;
    saveCsv(reportFilename(QStringLiteral("package_liability"), range_.dateRange()),
            buildPackageLiabilityCsv(activeLanguage(), *s));
}

} // namespace glimmerpad::reporting
