/*
 * Feeds the staff parts of the reports: earnings with their detail sheet, worked hours and labour
 * cost. Each model watches one family of the report store under a key made from its range, and
 * reads state and rows back from the store under that same key instead of keeping a copy. Display
 * rows are formatted on each read, while print and CSV export work from the received figures.
 * Without a store the models report "loading" and have no rows.
 */
#include "features/reporting/presentation/staff_section_models.h"

#include "core/models/report_json.h"
#include "core/utils/detach.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_section_csv.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/reporting/presentation/report_section_rules.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace glimmerpad::reporting {

namespace {

QString staffMoney(Money m) { return formatReportMoney(m.dollars()); }

// A row without a name shows its id, so id 12 reads "#12".
QString staffNameOf(const std::string& name, std::int64_t id) {
    return name.empty() ? u'#' + QString::number(id) : QString::fromStdString(name);
}

// The locale is fixed, so month names and AP markers stay English whatever language the app shows.
const QLocale& staffLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString staffTime(reports::InstantMs at, const char* format) {
    // The milliseconds are counted from the UTC epoch and turned into the computer's local time,
    // so the same instant can print as another day on a machine in another time zone.
    return staffLocale().toString(QDateTime::fromMSecsSinceEpoch(at), QString::fromLatin1(format));
}

} // namespace

// ---- staff earnings ----

void StaffEarningsSectionModel::watch() {
    // Needs a store, since it is used here without a check. The key must be the one state(),
    // received() and retry() use, or the section would watch one entry and show another.
    watch_ = watchKey(ctx_.store->staffEarnings(), range_.key(), "staff-earnings");
    sortKey_ = QStringLiteral("total"); // another range starts at the first order
}

QString StaffEarningsSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->staffEarnings(), range_.key()) : QStringLiteral("loading");
}

bool StaffEarningsSectionModel::hasValue() const { return state() == u"ready"; }

// An entry that hasn't arrived reads as an empty list, so callers that must tell "not here yet"
// from "no rows" have to look at state().
std::vector<reports::StaffEarningsRow> StaffEarningsSectionModel::received() const {
    return ctx_.store ? ctx_.store->staffEarnings().value(range_.key()).value_or(std::vector<reports::StaffEarningsRow>{})
                      : std::vector<reports::StaffEarningsRow>{};
}

QVariantList StaffEarningsSectionModel::rows() const {
    QVariantList out;
    // The order is applied to a fresh copy on each read. openDetail() sorts in the same way, so
    // the two must stay alike for a row's index to mean the same person.
    for (const reports::StaffEarningsRow& r : sortStaffEarningsRows(received(), sortKey_)) {
        const QString name = staffNameOf(r.staffName, r.staffId);
        // A refund decides both the text and its flag: 12 reads as a minus amount with
        // refundedNegative true, while zero reads as a dash with the flag false. The initial below
        // comes from the raw name, not from the "#12" fallback.
        const bool refunded = r.refundedCommission.isPositive();
        out.push_back(QVariantMap{{QStringLiteral("staffId"), qint64(r.staffId)},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("initial"), reportInitial(QString::fromStdString(r.staffName))},
                                  {QStringLiteral("services"), QString::number(r.services)},
                                  {QStringLiteral("revenue"), staffMoney(r.revenue)},
                                  {QStringLiteral("salesCommission"), staffMoney(r.salesCommission)},
                                  {QStringLiteral("refunded"),
                                   refunded ? u'-' + staffMoney(r.refundedCommission) : QStringLiteral("\u2014")},
                                  {QStringLiteral("refundedNegative"), refunded},
                                  {QStringLiteral("commission"), staffMoney(r.commission)},
                                  {QStringLiteral("tips"), staffMoney(r.tips)},
                                  {QStringLiteral("productRevenue"), staffMoney(r.productRevenue)},
                                  {QStringLiteral("productCommission"), staffMoney(r.productCommission)},
                                  {QStringLiteral("packageRevenue"), staffMoney(r.packageRevenue)},
                                  {QStringLiteral("packageCommission"), staffMoney(r.packageCommission)},
                                  {QStringLiteral("total"), staffMoney(r.total)}});
    }
    return out;
}

// Only the order changes, so nothing is read again from the store; changed() makes the view ask
// for rows() anew.
void StaffEarningsSectionModel::setSortKey(const QString& key) {
    if (key == sortKey_)
        return;
    sortKey_ = key;
    emit changed();
}

void StaffEarningsSectionModel::openDetail(int index) {
    const auto shown = sortStaffEarningsRows(received(), sortKey_);
    // The rows may have changed since the view drew them, so the index is checked against the list
    // as it is now.
    if (index < 0 || index >= int(shown.size()) || !ctx_.screen.dialogs)
        return;
    const reports::StaffEarningsRow& row = shown[std::size_t(index)];
    // The sheet has no parent; the shared pointer owns it. Its deleter uses deleteLater(), so when
    // the last reference goes inside one of the sheet's own handlers, the object lasts until
    // control is back in the event loop.
    auto sheet = std::shared_ptr<StaffDetailSheetModel>(
        new StaffDetailSheetModel(ctx_, row.staffId, staffNameOf(row.staffName, row.staffId)),
        [](StaffDetailSheetModel* m) { m->deleteLater(); });
    // The range is set before the sheet opens, because key() joins it with the staff id and the
    // sheet finds its data under that key.
    sheet->setRange(range_);
    utils::detach(showStaffDetailSheet(ctx_.screen.dialogs, std::move(sheet)), {});
}

void StaffEarningsSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->staffEarnings(), range_.key());
}

void StaffEarningsSectionModel::print() {
    if (!hasValue())
        return;
    // The rows, store name and range are captured by value, so the PDF shows the figures from the
    // moment of the print request even if the range changes before it is built. They keep the
    // received order, not the one picked on screen.
    const std::vector<reports::StaffEarningsRow> rows = received();
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu([rows, store, range] { return ReportPdfBuilder::staffEarnings(rows, reportPdfMoney, store, range); },
                  reports::toJsonArray(rows), ReportPrintSection::staffEarnings);
}

void StaffEarningsSectionModel::exportCsv() {
    // Here at least one row is needed, while print() asks only for the "ready" state. The file,
    // too, ignores the chosen sort order.
    const auto rows = received();
    if (!rows.empty())
        saveCsv(QStringLiteral("staff_earnings"), buildStaffEarningsCsv(activeLanguage(), rows));
}

// ---- detail sheet ----

StaffDetailSheetModel::StaffDetailSheetModel(ReportSectionContext context, std::int64_t staffId, QString staffName,
                                             QObject* parent)
    : ReportSectionModel(std::move(context), parent), staffId_(staffId), staffName_(std::move(staffName)) {
    // The sheet follows language changes by itself, as its title and group texts are built on each
    // read.
    ctx_.screen.onLanguageChange(this, [this] { emit changed(); });
}

// One person's detail is kept apart per range: staff id 12 gives "12|" followed by the range's
// key.
QString StaffDetailSheetModel::key() const { return QString::number(staffId_) + u'|' + range_.key(); }

void StaffDetailSheetModel::watch() { watch_ = watchKey(ctx_.store->staffEarningsDetail(), key(), "staff-earnings-detail"); }

QString StaffDetailSheetModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->staffEarningsDetail(), key()) : QStringLiteral("loading");
}

bool StaffDetailSheetModel::hasValue() const {
    const auto d = ctx_.store ? ctx_.store->staffEarningsDetail().value(key()) : std::nullopt;
    // A detail that arrived without any group counts as no value here, though print() and
    // exportCsv() still accept it.
    return d && !d->groups.empty();
}

QString StaffDetailSheetModel::title() const {
    return staffName_ + QStringLiteral(" · ") + tr3("Earnings Detail", "收入明細", "收入明细");
}

QVariantList StaffDetailSheetModel::groups() const {
    QVariantList out;
    const auto d = ctx_.store ? ctx_.store->staffEarningsDetail().value(key()) : std::nullopt;
    if (!d)
        return out;
    // Each ticket group becomes one map with its sold lines, its refunded lines and its totals.
    // Money is formatted here, so the view gets finished texts plus flags for the cases it has to
    // draw differently.
    for (const reports::StaffEarningsTicketGroup& g : d->groups) {
        QVariantList lines;
        for (const reports::StaffEarningsLine& l : g.lines)
            lines.push_back(QVariantMap{
                {QStringLiteral("name"), QString::fromStdString(l.serviceName) + staffShareSuffix(l.ratio)},
                {QStringLiteral("discount"), l.commissionDiscount.isPositive()
                                                 ? QStringLiteral("\u2212 ") + staffMoney(l.commissionDiscount)
                                                 : QString()},
                {QStringLiteral("price"), staffMoney(l.price)},
                {QStringLiteral("commission"), staffMoney(l.commission)}});
        QVariantList refunds;
        // The reversed commission gets its minus sign here without a look at its value, while the
        // refunded amount beside it is shown without one.
        for (const reports::StaffEarningsRefundLine& l : g.refundLines)
            refunds.push_back(QVariantMap{
                {QStringLiteral("name"), QString::fromStdString(l.serviceName) + staffShareSuffix(l.ratio)},
                {QStringLiteral("amount"), staffMoney(l.refundedAmount)},
                {QStringLiteral("commission"), u'-' + staffMoney(l.reversedCommission)}});
        // The heading prefers the order number: 57 gives "#57", and a group without one falls back
        // to its ticket id. "orphan" marks a group that has refunds but no sold lines, as when
        // only the refund is part of it. An empty tip text means there is no positive tip to show.
        out.push_back(QVariantMap{
            {QStringLiteral("heading"), u'#' + QString::number(g.orderNumber.value_or(g.ticketId))},
            {QStringLiteral("date"), staffTime(g.saleDate, "MM/dd/yyyy")},
            {QStringLiteral("orphan"), g.lines.empty() && !g.refundLines.empty()},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("refunds"), refunds},
            {QStringLiteral("tip"), g.tipShare.isPositive() ? staffMoney(g.tipShare) : QString()},
            {QStringLiteral("total"), staffMoney(g.subtotal)},
            {QStringLiteral("totalNegative"), g.subtotal.isNegative()}});
    }
    return out;
}

void StaffDetailSheetModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->staffEarningsDetail(), key());
}

void StaffDetailSheetModel::print() {
    const auto d = ctx_.store ? ctx_.store->staffEarningsDetail().value(key()) : std::nullopt;
    if (!d)
        return;
    // The detail is copied out of the optional, so the builder below owns what it prints and
    // doesn't depend on the store's entry staying the same.
    const reports::StaffEarningsDetail detail = *d;
    const QString store = storeName();
    const auto range = range_.dateRange();
    openPrintMenu(
        [detail, store, range] { return ReportPdfBuilder::staffEarningsDetail(detail, reportPdfMoney, store, range); },
        reports::toJson(detail), ReportPrintSection::staffEarningsDetail);
}

void StaffDetailSheetModel::exportCsv() {
    const auto d = ctx_.store ? ctx_.store->staffEarningsDetail().value(key()) : std::nullopt;
    // The staff id goes into the file name, which keeps the exports of two people apart: id 12
    // gives "staff_earnings_12".
    if (d)
        saveCsv(QStringLiteral("staff_earnings_") + QString::number(staffId_),
                buildStaffEarningsDetailCsv(activeLanguage(), *d));
}

// The sheet is taken by value on purpose. The coroutine keeps that reference until the dialog call
// has finished, and the view only gets a raw pointer, which would dangle if this were the last
// owner and let go earlier. The dialogs pointer isn't owned and has to stay valid on its own.
QCoro::Task<> showStaffDetailSheet(KitDialogs* dialogs, std::shared_ptr<StaffDetailSheetModel> sheet) {
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/reporting/presentation/StaffDetailSheet.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(sheet.get()));
    (void)co_await dialogs->showAt(url, properties);
}

// ---- worked hours ----

void AttendanceSectionModel::watch() {
    watch_ = watchKey(ctx_.store->attendance(), range_.key(), "attendance");
    // Another range starts at the first order, nothing unfolded.
    sortKey_ = QStringLiteral("hours");
    // The unfolded panes are filed by staff id alone, but each was opened under a key with the old
    // range's dates. Kept over a range change, they would go on watching the old dates while
    // pane() reads the new ones.
    panes_.clear();
}

QString AttendanceSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->attendance(), range_.key()) : QStringLiteral("loading");
}

bool AttendanceSectionModel::hasValue() const { return state() == u"ready"; }

std::vector<reports::AttendanceRow> AttendanceSectionModel::received() const {
    return ctx_.store ? ctx_.store->attendance().value(range_.key()).value_or(std::vector<reports::AttendanceRow>{})
                      : std::vector<reports::AttendanceRow>{};
}

// The key is built from the staff id and the range's two dates in ISO form, not from range_.key().
// toggle(), pane() and retryPane() all go through here, so they meet at the same entry.
QString AttendanceSectionModel::paneKey(std::int64_t staffId) const {
    return QString::number(staffId) + u'|' + range_.from.toString(Qt::ISODate) + u'|' + range_.to.toString(Qt::ISODate);
}

// Uses the store without a check. rows() asks for a pane only when the row is unfolded, and
// toggle() unfolds nothing without a store.
QVariantMap AttendanceSectionModel::pane(std::int64_t staffId) const {
    auto& family = ctx_.store->attendanceDetail();
    const QString key = paneKey(staffId);
    QVariantList entries;
    const AppLanguage language = activeLanguage();
    // Entries that haven't arrived give an empty list; the "state" returned beside it tells
    // loading or failure from a person with no entries. A shift without a clock-out time gets an
    // empty text there.
    for (const reports::AttendanceEntry& e : family.value(key).value_or(std::vector<reports::AttendanceEntry>{}))
        entries.push_back(QVariantMap{
            {QStringLiteral("clockIn"), staffTime(e.clockedInAt, "MMM d, h:mm AP")},
            {QStringLiteral("clockOut"), e.clockedOutAt ? staffTime(*e.clockedOutAt, "MMM d, h:mm AP") : QString()},
            {QStringLiteral("open"), e.open},
            {QStringLiteral("adjusted"), e.adjusted},
            {QStringLiteral("worked"), formatWorkedHours(language, e.minutes)}});
    return {{QStringLiteral("state"), stateOf(family, key)}, {QStringLiteral("entries"), entries}};
}

QVariantList AttendanceSectionModel::rows() const {
    QVariantList out;
    // Sorted before the loop, because the "last" flag belongs to the final row as displayed and
    // not as received.
    const auto shown = sortAttendanceRows(received(), sortKey_);
    const AppLanguage language = activeLanguage();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const reports::AttendanceRow& r = shown[i];
        QVariantMap row{{QStringLiteral("staffId"), qint64(r.staffId)},
                        {QStringLiteral("name"), staffNameOf(r.staffName, r.staffId)},
                        {QStringLiteral("initial"), reportInitial(QString::fromStdString(r.staffName))},
                        {QStringLiteral("total"), formatWorkedHours(language, r.totalMinutes)},
                        {QStringLiteral("shifts"), QString::number(r.shiftCount)},
                        {QStringLiteral("last"), i + 1 == shown.size()},
                        {QStringLiteral("expanded"), isExpanded(r.staffId)}};
        // The "pane" entry exists only on unfolded rows, so a view has to look at "expanded"
        // before it reads it.
        if (isExpanded(r.staffId))
            row.insert(QStringLiteral("pane"), pane(r.staffId));
        out.push_back(row);
    }
    return out;
}

void AttendanceSectionModel::setSortKey(const QString& key) {
    if (key == sortKey_)
        return;
    sortKey_ = key;
    emit changed();
}

void AttendanceSectionModel::toggle(qint64 staffId) {
    if (!ctx_.store)
        return;
    // The erase does two jobs: it folds an open pane, and its count of 0 tells that there was
    // none, so one is opened. The watch starts before changed() goes out, so the rows read in
    // answer already include the pane.
    if (panes_.erase(staffId) == 0)
        panes_[staffId] = watchKey(ctx_.store->attendanceDetail(), paneKey(staffId), "attendance-detail");
    emit changed();
}

void AttendanceSectionModel::retryPane(qint64 staffId) {
    // A folded pane is left alone, since nobody is looking at its entries; unfolding it sets up
    // its own watch.
    if (ctx_.store && isExpanded(staffId))
        readAgain(ctx_.store->attendanceDetail(), paneKey(staffId));
}

void AttendanceSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->attendance(), range_.key());
}

void AttendanceSectionModel::print() {
    const auto rows = received();
    // Printing needs rows here, not just the "ready" state the earnings section asks for, so an
    // empty range opens no print menu.
    if (rows.empty())
        return;
    const QString store = storeName();
    const auto range = range_.dateRange();
    // The builder gets no money format, unlike the other sections' builders, and works on its own
    // copy of the rows in received order.
    openPrintMenu([rows, store, range] { return ReportPdfBuilder::attendance(rows, store, range); },
                  reports::toJsonArray(rows), ReportPrintSection::attendance);
}

void AttendanceSectionModel::exportCsv() {
    const auto rows = received();
    if (!rows.empty())
        saveCsv(QStringLiteral("worked_hours"), buildAttendanceCsv(activeLanguage(), rows));
}

// ---- labour cost ----

void LaborCostSectionModel::watch() { watch_ = watchKey(ctx_.store->laborCost(), range_.key(), "labor-cost"); }

// The same key as in watch() is used, so the state and the rows describe one entry.
QString LaborCostSectionModel::state() const {
    return ctx_.store ? stateOf(ctx_.store->laborCost(), range_.key()) : QStringLiteral("loading");
}

bool LaborCostSectionModel::hasValue() const { return state() == u"ready"; }

std::vector<reports::LaborCostRow> LaborCostSectionModel::received() const {
    return ctx_.store ? ctx_.store->laborCost().value(range_.key()).value_or(std::vector<reports::LaborCostRow>{})
                      : std::vector<reports::LaborCostRow>{};
}

QVariantList LaborCostSectionModel::rows() const {
    QVariantList out;
    const AppLanguage language = activeLanguage();
    // This section has no sort key, so the rows keep the order in which they were received. The
    // margin text comes with a flag of its own, which spares the view from reading the sign out of
    // formatted money.
    for (const reports::LaborCostRow& r : received())
        out.push_back(QVariantMap{{QStringLiteral("name"), staffNameOf(r.staffName, r.staffId)},
                                  {QStringLiteral("hours"), formatWorkedHours(language, r.minutes)},
                                  {QStringLiteral("rate"), staffMoney(r.hourlyRate)},
                                  {QStringLiteral("timeCost"), staffMoney(r.timeCost)},
                                  {QStringLiteral("commission"), staffMoney(r.commission)},
                                  {QStringLiteral("totalCost"), staffMoney(r.totalCost)},
                                  {QStringLiteral("revenue"), staffMoney(r.revenue)},
                                  {QStringLiteral("margin"), staffMoney(r.margin)},
                                  {QStringLiteral("marginNegative"), r.margin.isNegative()}});
    return out;
}

// Adds up the raw minutes and money and formats only the sums, so rounding in the displayed texts
// can't pile up: 50 and 50 minutes are formatted once, as 100. The hourly rate has no total,
// because a sum of rates would mean nothing.
QVariantMap LaborCostSectionModel::totals() const {
    std::int64_t minutes = 0;
    Money timeCost, commission, totalCost, revenue, margin;
    for (const reports::LaborCostRow& r : received()) {
        minutes += r.minutes;
        timeCost += r.timeCost;
        commission += r.commission;
        totalCost += r.totalCost;
        revenue += r.revenue;
        // The margin is summed from the rows and not worked out again from revenue and cost.
        // Margins of 120 and -150 give -30, which also sets marginNegative.
        margin += r.margin;
    }
    return {{QStringLiteral("hours"), formatWorkedHours(activeLanguage(), minutes)},
            {QStringLiteral("timeCost"), staffMoney(timeCost)},
            {QStringLiteral("commission"), staffMoney(commission)},
            {QStringLiteral("totalCost"), staffMoney(totalCost)},
            {QStringLiteral("revenue"), staffMoney(revenue)},
            {QStringLiteral("margin"), staffMoney(margin)},
            {QStringLiteral("marginNegative"), margin.isNegative()}};
}

void LaborCostSectionModel::retry() {
    if (ctx_.store)
        readAgain(ctx_.store->laborCost(), range_.key());
}

void LaborCostSectionModel::print() {
    const auto rows = received();
    // Without rows there would be only a heading to print, so the menu stays closed; the CSV
    // export below keeps the same rule.
    if (rows.empty())
        return;
    const QString store = storeName();
    const auto range = range_.dateRange();
    // The totals aren't handed over: the builder and the JSON get the plain rows, so whatever they
    // show as a sum doesn't come from totals().
    openPrintMenu([rows, store, range] { return ReportPdfBuilder::laborCost(rows, reportPdfMoney, store, range); },
                  reports::toJsonArray(rows), ReportPrintSection::laborCost);
}

void LaborCostSectionModel::exportCsv() {
    const auto rows = received();
    if (!rows.empty())
        saveCsv(QStringLiteral("labor_cost"), buildLaborCostCsv(activeLanguage(), rows));
}

} // namespace glimmerpad::reporting
