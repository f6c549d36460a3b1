/*
 * Presents five report sections (voided tickets, sales, appointments, resources and customers) as
 * texts, tiles and row maps, read from the shared ReportStore. Each model watches one family under
 * the key of its range and looks the held value up again at each call instead of storing it.
 * Without a value the figures come back empty, and printing and exporting do nothing. Tab and sort
 * are local state: changing them emits changed and starts no read here. watch needs ctx_.store to
 * be set, while the lookups and retry also work without it.
 */
#include "features/reporting/presentation/activity_section_models.h"

#include "core/models/report_json.h"
#include "features/reporting/data/report_section_csv.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/report_section_rules.h"
#include "shared/l10n/app_localizations.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace glimmerpad::reporting {

namespace {

QString activityMoney(Money m) { return formatReportMoney(m.dollars()); }

// Fixed to US English so that dates and AM/PM read the same whatever the system locale is. Built
// at the first call and shared from then on.
const QLocale& activityLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The instant is milliseconds since the epoch and is shown in the machine's local time zone.
QString activityTime(reports::InstantMs at, const char* format) {
    return activityLocale().toString(QDateTime::fromMSecsSinceEpoch(at), QString::fromLatin1(format));
}

// Takes a fraction, not a percentage: 0.256 gives "25.6%".
QString oneDecimalPct(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + u'%'; }

// A column's heading and its cells must be given the same align and flex, so a change in columns()
// needs the same change in rows().
QVariantMap cellOf(const QString& text, const char* align, int flex, bool strong = false) {
    return {{QStringLiteral("text"), text},
            {QStringLiteral("align"), QString::fromLatin1(align)},
            {QStringLiteral("flex"), flex},
            {QStringLiteral("strong"), strong}};
}

QVariantMap tileOf(const QString& label, const QString& value, const char* icon) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

} // namespace

// ---- voided tickets ----

void VoidedTicketsSectionModel::watch() { watch_ = watchKey(ctx_.store->voidedTickets(), range_.key(), "voided-tickets"); }

// Empty both without a store and when nothing is held for the current range; the callers need not
// tell the two apart.
std::optional<reports::VoidedTicketsSummary> VoidedTicketsSectionModel::held() const {
    return ctx_.store ? ctx_.store->voidedTickets().value(range_.key()) : std::nullopt;
}

// A missing store reads as loading, not as a failure.
QString VoidedTicketsSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->voidedTickets(), range_.key()) : QStringLiteral("loading");
}

bool VoidedTicketsSectionModel::hasValue() const { return held().has_value(); }

QString VoidedTicketsSectionModel::countLabel() const {
    const auto s = held();
    if (!s)
        return {};
    const QString n = QString::number(s->count);
    // Only English has a singular form: 1 gives "1 void", 0 gives "0 voids".
    return tr3(s->count == 1 ? QStringLiteral("1 void") : n + QStringLiteral(" voids"), n + QStringLiteral(" 筆作廢"),
               n + QStringLiteral(" 笔作废"));
}

QString VoidedTicketsSectionModel::totalText() const {
    const auto s = held();
    // The minus is put before the formatted amount as text, so a total of zero carries it too.
    return s ? u'-' + activityMoney(s->totalAmount) : QString();
}

QVariantList VoidedTicketsSectionModel::rows() const {
    QVariantList out;
    const auto s = held();
    if (!s)
        return out;
    // A ticket without an order number is labelled with its id. The fallbacks for customer and
    // reason apply to absent values only, not to empty strings. hasReason lets the view tell the
    // placeholder from a reason that was entered.
    for (const reports::VoidedTicketRow& t : s->tickets)
        out.push_back(QVariantMap{
            {QStringLiteral("label"), QStringLiteral("Ticket #") + QString::number(t.orderNumber.value_or(t.id))},
            {QStringLiteral("customer"), t.customerName ? QString::fromStdString(*t.customerName) : QStringLiteral("Walk-in")},
            {QStringLiteral("when"), activityTime(t.voidedAt, "M/d h:mm AP")},
            {QStringLiteral("reason"), t.reason ? QString::fromStdString(*t.reason) : tr3("No reason given", "未填原因", "未填原因")},
            {QStringLiteral("hasReason"), t.reason.has_value()},
            {QStringLiteral("amount"), u'-' + activityMoney(t.amount)}});
    return out;
}

void VoidedTicketsSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->voidedTickets(), range_.key());
}

void VoidedTicketsSectionModel::print() {
    const auto s = held();
    if (!s)
        return;
    // The builder lambda captures copies, so it gives the same document whenever it is called,
    // even after a reload or a change of range. The JSON is made from the same copy and therefore
    // agrees with it.
    const reports::VoidedTicketsSummary summary = *s;
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu([summary, store, range] { return ReportPdfBuilder::voids(summary, reportPdfMoney, store, range); },
                  reports::toJson(summary), ReportPrintSection::voids);
}

void VoidedTicketsSectionModel::exportCsv() {
    const auto s = held();
    // An empty list saves no file, whereas print goes ahead with one. No language is passed, as
    // these headers do not follow it.
    if (s && !s->tickets.empty())
        saveCsv(QStringLiteral("voided_tickets"), buildVoidedTicketsCsv(*s));
}

// ---- sales detail ----

void SalesDetailSectionModel::watch() { watch_ = watchKey(ctx_.store->salesDetail(), range_.key(), "sales-detail"); }

std::optional<reports::SalesDetail> SalesDetailSectionModel::held() const {
    return ctx_.store ? ctx_.store->salesDetail().value(range_.key()) : std::nullopt;
}

QString SalesDetailSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->salesDetail(), range_.key()) : QStringLiteral("loading");
}

bool SalesDetailSectionModel::hasValue() const { return held().has_value(); }

QString SalesDetailSectionModel::subtitle() const {
    const auto d = held();
    if (!d)
        return {};
    // Services are the starting case, so a tab name that is neither "products" nor "categories"
    // counts as services. columns() and rows() fall back the same way, and the three have to
    // agree.
    std::size_t count = d->services.size();
    QString one = tr3("service", "服務", "服务");
    QString many = tr3("services", "服務", "服务");
    if (tab_ == u"products") {
        count = d->products.size();
        one = tr3("product", "產品", "产品");
        many = tr3("products", "產品", "产品");
    } else if (tab_ == u"categories") {
        count = d->categories.size();
        one = tr3("category", "類別", "类别");
        many = tr3("categories", "類別", "类别");
    }
    const QString n = QString::number(count);
    const QString kind = count == 1 ? one : many;
    return tr3(QStringLiteral("showing ") + n + u' ' + kind, QStringLiteral("顯示 ") + n + QStringLiteral(" 項") + kind,
               QStringLiteral("显示 ") + n + QStringLiteral(" 项") + kind);
}

// Needs no held value, so the headings are available before the figures. The first heading belongs
// to the row's name, which rows() sends outside its cells: products have six headings and five
// cells, and cell 0 stands under heading 1.
QVariantList SalesDetailSectionModel::columns() const {
    const QString revenue = tr3("Revenue", "營收", "营收");
    const QString share = tr3("Share", "佔比", "占比");
    if (tab_ == u"products")
        return {cellOf(tr3("Product", "產品", "产品"), "left", 4), cellOf(tr3("Qty", "數量", "数量"), "center", 1),
                cellOf(revenue, "right", 2), cellOf(tr3("Cost", "成本", "成本"), "right", 2),
                cellOf(tr3("Margin", "毛利", "毛利"), "right", 2), cellOf(tr3("Margin %", "毛利率", "毛利率"), "right", 2)};
    if (tab_ == u"categories")
        return {cellOf(tr3("Category", "類別", "类别"), "left", 4), cellOf(tr3("Type", "型別", "型别"), "left", 2),
                cellOf(tr3("Items", "項數", "项数"), "center", 1), cellOf(revenue, "right", 2), cellOf(share, "right", 2)};
    return {cellOf(tr3("Service", "服務", "服务"), "left", 4), cellOf(tr3("Count", "筆數", "笔数"), "center", 1),
            cellOf(revenue, "right", 2), cellOf(share, "right", 2)};
}

QVariantList SalesDetailSectionModel::rows() const {
    QVariantList out;
    const auto d = held();
    if (!d)
        return out;
    const QString dash = QStringLiteral("\u2014");
    // Adds one line of the table. The quantity goes only to the marker rule, together with the
    // adjustments flag; each tab passes the count it also shows in its centred cell.
    const auto row = [&](const std::string& name, QVariantList cells, bool incl, std::int64_t quantity) {
        out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(name)},
                                  {QStringLiteral("cells"), cells},
                                  {QStringLiteral("marker"), salesRowMarker(incl, quantity)}});
    };
    if (tab_ == u"products") {
        // Cost, margin and margin rate can each be absent on their own. A dash keeps an unknown
        // figure apart from a real zero.
        for (const auto& r : d->products)
            row(r.name,
                {cellOf(QString::number(r.qtySold), "center", 1), cellOf(activityMoney(r.revenue), "right", 2),
                 cellOf(r.cost ? activityMoney(*r.cost) : dash, "right", 2),
                 cellOf(r.margin ? activityMoney(*r.margin) : dash, "right", 2, true),
                 cellOf(r.marginRate ? oneDecimalPct(*r.marginRate) : dash, "right", 2)},
                r.inclAdjustments, r.qtySold);
    } else if (tab_ == u"categories") {
        // Any type other than "service" is shown as a product.
        for (const auto& r : d->categories)
            row(r.name,
                {cellOf(r.type == "service" ? tr3("Service", "服務", "服务") : tr3("Product", "產品", "产品"), "left", 2),
                 cellOf(QString::number(r.itemCount), "center", 1), cellOf(activityMoney(r.revenue), "right", 2, true),
                 cellOf(oneDecimalPct(r.fraction), "right", 2)},
                r.inclAdjustments, r.itemCount);
    } else {
        for (const auto& r : d->services)
            row(r.name,
                {cellOf(QString::number(r.count), "center", 1), cellOf(activityMoney(r.revenue), "right", 2, true),
                 cellOf(oneDecimalPct(r.fraction), "right", 2)},
                r.inclAdjustments, r.count);
    }
    return out;
}

QString SalesDetailSectionModel::note() const {
    const auto d = held();
    // The note concerns the products tab only, and a count of zero gives no note.
    if (!d || tab_ != u"products" || d->productsMissingCost <= 0)
        return {};
    const QString n = QString::number(d->productsMissingCost);
    return tr3(n + QStringLiteral(" items have no cost data"), n + QStringLiteral(" 項無成本資料"),
               n + QStringLiteral(" 项无成本资料"));
}

void SalesDetailSectionModel::setTab(const QString& tab) {
    if (tab == tab_)
        return;
    // All three lists arrive in one value, so switching needs no new read. The name is stored
    // unchecked.
    tab_ = tab;
    emit changed();
}

void SalesDetailSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->salesDetail(), range_.key());
}

void SalesDetailSectionModel::print() {
    const auto d = held();
    if (!d)
        return;
    // The whole detail is copied and printed; the builder is not told the tab, so the document is
    // the same from each of them.
    const reports::SalesDetail detail = *d;
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu([detail, store, range] { return ReportPdfBuilder::salesDetail(detail, reportPdfMoney, store, range); },
                  reports::toJson(detail), ReportPrintSection::salesDetail);
}

void SalesDetailSectionModel::exportCsv() {
    const auto d = held();
    // File name and contents both take tab_, so they cannot disagree. Unlike the voided tickets,
    // an empty list is still saved.
    if (d)
        saveCsv(salesDetailCsvName(tab_), buildSalesDetailCsv(activeLanguage(), *d, tab_));
}

// ---- appointments ----

void AppointmentSectionModel::watch() {
    // The key watched here must be the one that held() and state() look up, or the section would
    // follow one range and show another.
    watch_ = watchKey(ctx_.store->appointmentStats(), range_.key(), "appointment-stats");
}

std::optional<reports::AppointmentStats> AppointmentSectionModel::held() const {
    return ctx_.store ? ctx_.store->appointmentStats().value(range_.key()) : std::nullopt;
}

QString AppointmentSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->appointmentStats(), range_.key()) : QStringLiteral("loading");
}

bool AppointmentSectionModel::hasValue() const { return held().has_value(); }

QVariantList AppointmentSectionModel::tiles() const {
    const auto s = held();
    if (!s)
        return {};
    // The rates come ready-made as fractions in the report; nothing is divided here, so a total of
    // zero needs no guard.
    return {tileOf(tr3("Total", "總數", "总数"), QString::number(s->total), "calendar"),
            tileOf(tr3("Completion Rate", "完成率", "完成率"), oneDecimalPct(s->completionRate), "check-circle"),
            tileOf(tr3("Cancel Rate", "取消率", "取消率"), oneDecimalPct(s->cancelRate), "block"),
            tileOf(tr3("No-Show Rate", "未到率", "未到率"), oneDecimalPct(s->noShowRate), "eye-off")};
}

QVariantList AppointmentSectionModel::funnel() const {
    const auto s = held();
    if (!s)
        return {};
    QVariantList out;
    const auto bar = [&](const QString& label, std::int64_t count, const char* tone) {
        // Each bar is a share of the total, not of the bar before it, and a total of zero gives 0.
        // Only the bar's length is clamped: 30 of 40 gives 0.75 and "30  75%", while 50 of 40
        // would give a full bar and "125%".
        const double share = s->total > 0 ? double(count) / double(s->total) : 0.0;
        out.push_back(QVariantMap{{QStringLiteral("label"), label},
                                  {QStringLiteral("share"), std::clamp(share, 0.0, 1.0)},
                                  {QStringLiteral("text"), QString::number(count) + QStringLiteral("  ") +
                                                               QString::number(std::llround(share * 100.0)) + u'%'},
                                  {QStringLiteral("tone"), QString::fromLatin1(tone)}});
    };
    // Cancelled and no-show get no bar; their counts appear in statuses().
    bar(tr3("Scheduled", "已預約", "已预约"), s->scheduled, "scheduled");
    bar(tr3("Checked In", "已報到", "已报到"), s->checkedIn, "checkedIn");
    bar(tr3("Completed", "已完成", "已完成"), s->completed, "completed");
    return out;
}

QVariantList AppointmentSectionModel::statuses() const {
    const auto s = held();
    if (!s)
        return {};
    const auto row = [](const QString& label, std::int64_t n) {
        return QVariant(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("count"), QString::number(n)}});
    };
    // The five rows stay in this order and are present even at zero, so the list has a constant
    // length.
    return {row(tr3("Scheduled", "已預約", "已预约"), s->scheduled), row(tr3("Checked In", "已報到", "已报到"), s->checkedIn),
            row(tr3("Completed", "已完成", "已完成"), s->completed), row(tr3("Cancelled", "已取消", "已取消"), s->cancelled),
            row(tr3("No-Show", "未到", "未到"), s->noShow)};
}

void AppointmentSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->appointmentStats(), range_.key());
}

void AppointmentSectionModel::print() {
    const auto s = held();
    if (!s)
        return;
    const reports::AppointmentStats stats = *s;
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu([stats, store, range] { return ReportPdfBuilder::appointments(stats, store, range); },
                  reports::toJson(stats), ReportPrintSection::appointments);
}

void AppointmentSectionModel::exportCsv() {
    const auto s = held();
    // Being held is enough: a range without appointments still gives a file.
    if (s)
        saveCsv(QStringLiteral("appointments"), buildAppointmentsCsv(activeLanguage(), *s));
}

// ---- resource use ----

void ResourceSectionModel::watch() {
    watch_ = watchKey(ctx_.store->resourceUtilization(), range_.key(), "resource-utilization");
}

// No store, nothing received and a report without rows all come back as an empty list. Where the
// difference matters, use listed() or state().
std::vector<reports::ResourceUtilizationRow> ResourceSectionModel::received() const {
    return ctx_.store ? ctx_.store->resourceUtilization().value(range_.key()).value_or(
                            std::vector<reports::ResourceUtilizationRow>{})
                      : std::vector<reports::ResourceUtilizationRow>{};
}

QString ResourceSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->resourceUtilization(), range_.key()) : QStringLiteral("loading");
}

// Stricter than in the other sections: a report that arrived without rows does not count as a
// value.
bool ResourceSectionModel::hasValue() const { return !received().empty(); }

// False only once a report has arrived with no rows. Before that it is true while hasValue() is
// false; with rows both are true.
bool ResourceSectionModel::listed() const {
    const auto rows = ctx_.store ? ctx_.store->resourceUtilization().value(range_.key()) : std::nullopt;
    return !rows || !rows->empty();
}

QVariantList ResourceSectionModel::rows() const { return resourceTableRows(received()); }

void ResourceSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->resourceUtilization(), range_.key());
}

void ResourceSectionModel::print() {
    // Taken once and used for the test, the document and the JSON, so all three see the same rows.
    const auto rows = received();
    if (rows.empty())
        return;
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu([rows, store, range] { return ReportPdfBuilder::resourceUtilization(rows, store, range); },
                  reports::toJsonArray(rows), ReportPrintSection::resourceUtilization);
}

void ResourceSectionModel::exportCsv() {
    const auto rows = received();
    if (!rows.empty())
        saveCsv(QStringLiteral("resource_utilization"), buildResourceUtilizationCsv(activeLanguage(), rows));
}

// ---- customers ----

CustomerSectionModel::CustomerSectionModel(ReportSectionContext context, QObject* parent)
    : ReportSectionModel(std::move(context), parent) {
    // The table keeps its sort while it stays on screen: through reloads that keep the figures, a
    // change of tab and another range already held. Once the loading lines or the failure took its
    // place, it comes back at its first sort.
    connect(this, &ReportSectionModel::changed, this, [this] {
        // Connected in the constructor, this runs before slots connected later, since Qt calls
        // them in the order of connection; a view that reads the rows on changed already sees the
        // reset sort. It emits nothing itself, as that would call it again.
        if (!held()) {
            sortColumn_ = QStringLiteral("spend");
            ascending_ = false;
        }
    });
}

void CustomerSectionModel::watch() {
    watch_ = watchKey(ctx_.store->customerAnalytics(), range_.key(), "customer-analytics");
}

std::optional<reports::CustomerAnalytics> CustomerSectionModel::held() const {
    return ctx_.store ? ctx_.store->customerAnalytics().value(range_.key()) : std::nullopt;
}

QString CustomerSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->customerAnalytics(), range_.key()) : QStringLiteral("loading");
}

bool CustomerSectionModel::hasValue() const { return held().has_value(); }

QVariantList CustomerSectionModel::tiles() const {
    const auto d = held();
    if (!d)
        return {};
    return {tileOf(tr3("New customers", "新顧客", "新顾客"), QString::number(d->newCount), "add-circle"),
            tileOf(tr3("Returning", "回流", "回流"), QString::number(d->returningCount), "repeat")};
}

QVariantList CustomerSectionModel::rows() const {
    QVariantList out;
    const auto d = held();
    if (!d)
        return out;
    // Any tab but "ltv" shows the period's list. The sort is applied afresh at each call to what
    // the store holds. Spend is plain text with two decimals and no currency sign.
    for (const reports::CustomerTopRow& r : sortCustomerRows(tab_ == u"ltv" ? d->ltvTop : d->periodTop, sortColumn_, ascending_))
        out.push_back(QVariantMap{
            {QStringLiteral("initial"), reportInitial(QString::fromStdString(r.name))},
            {QStringLiteral("name"), QString::fromStdString(r.name)},
            {QStringLiteral("spend"), QString::number(r.spend.dollars(), 'f', 2)},
            {QStringLiteral("visits"), QString::number(r.visitCount)},
            {QStringLiteral("lastVisit"), r.lastVisitAt ? activityTime(*r.lastVisitAt, "MM/dd/yyyy") : QStringLiteral("\u2014")}});
    return out;
}

void CustomerSectionModel::setTab(const QString& tab) {
    if (tab == tab_)
        return;
    // Both lists belong to the same value, so no read is needed.
    tab_ = tab;
    emit changed();
}

void CustomerSectionModel::toggleSort(const QString& column) {
    // A repeated column turns the direction round; another one starts descending. From the first
    // sort, "visits" gives visits descending, and "visits" again gives ascending. The column name
    // is not checked here.
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = false;
    }
    // With nothing held, the handler connected in the constructor puts the first sort back at
    // once, so a toggle made then has no lasting effect.
    emit changed();
}

void CustomerSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->customerAnalytics(), range_.key());
}

void CustomerSectionModel::print() {
    const auto d = held();
    if (!d)
        return;
    const reports::CustomerAnalytics data = *d;
    const QString store = storeName();
    const auto range = range_.dateRange();
    nlohmann::ordered_json receipt = reports::toJson(data);
    // The tab is added to the JSON alone; the document builder gets the data without it. An
    // ordered_json keeps insertion order, so a new key goes last.
    receipt["activeTab"] = tab_.toStdString();
    openPrintMenu([data, store, range] { return ReportPdfBuilder::customers(data, reportPdfMoney, store, range); },
                  std::move(receipt), ReportPrintSection::customers);
}

void CustomerSectionModel::exportCsv() {
    const auto d = held();
    // The export follows the tab but is not given the sort, so the file's order does not change
    // with the column chosen on screen.
    if (d)
        saveCsv(customersCsvName(tab_), buildCustomersCsv(activeLanguage(), *d, tab_));
}

} // namespace glimmerpad::reporting
