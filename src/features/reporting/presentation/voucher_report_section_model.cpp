/*
 * Joins three cached reads into one section: the certificate list, keyed by the filters, and the
 * two store summaries behind the tiles. The getters keep no copy of a result but look it up under
 * the current key each time, so QML has to read them again after changed. Settled reads, filter
 * changes and folding emit that signal, which also refills the table. The filter fields have to be
 * set before watch() runs, because the watch and the getters both build their key from them.
 */
#include "features/reporting/presentation/voucher_report_section_model.h"

#include "core/observability/error_summary.h"
#include "features/reporting/presentation/report_figures.h"
#include "features/vouchers/data/voucher_columns.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/voucher_list_table_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::reporting {

namespace {

// Shared by moreText() and rebuildTable(), so the number offered is the number of rows really held
// back.
constexpr std::size_t kShownAtFirst = 5;

QString voucherMoney(Money m) { return formatReportMoney(m.dollars()); }

QVariantMap voucherTile(const char* key, const QString& label, const QString& value, const char* icon) {
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

} // namespace

// The loader's capture reads links_ because the parameter has been moved from by then; this relies
// on links_ being declared before lists_.
VoucherReportSectionModel::VoucherReportSectionModel(ReportSectionContext context, Links links, QObject* parent)
    : ReportSectionModel(std::move(context), parent), links_(std::move(links)),
      lists_(QStringLiteral("reportVouchers"),
             [repository = links_.repository](QString key) {
                 return repository->list(vouchers::VoucherFilters::fromKey(key));
             },
             ctx_.screen.bus, data::DataDomainSet{models::DataDomain::vouchers}),
      table_(new vouchers::VoucherListTableModel(this)) {
    // Code that alters the list, the filters or the fold only has to emit changed. rebuildTable()
    // must not emit it, or the two would call each other without end.
    connect(this, &ReportSectionModel::changed, this, &VoucherReportSectionModel::rebuildTable);
}

VoucherReportSectionModel::~VoucherReportSectionModel() = default;

vouchers::VoucherFilters VoucherReportSectionModel::filters() const {
    vouchers::VoucherFilters f;
    f.statuses = statuses_;
    f.from = range_.from;
    f.to = range_.to;
    f.q = query_;
    return f;
}

// Needs ctx_.store, which filter() checks first. Each assignment makes the new watch before it
// destroys the old one, so an unchanged key is watched without a gap.
void VoucherReportSectionModel::watch() {
    const std::weak_ptr<bool> alive = alive_;
    // May run after the section is gone, so it tests the flag before it touches the section.
    const auto settled = [this, alive] {
        if (!alive.expired())
            emit changed();
    };
    if (links_.repository)
        listWatch_ = lists_.watch(filters().toKey(), settled);
    revenueWatch_ = ctx_.store->revenueSummary().watch(range_.key(), settled);
    liabilityWatch_ = ctx_.store->packageLiability().watch(kLiabilityKey, settled);
}

std::optional<std::vector<vouchers::VoucherDto>> VoucherReportSectionModel::list() const {
    return lists_.value(filters().toKey());
}

// A value wins over a failure: if the cache holds both for the key, the list stays ready.
QString VoucherReportSectionModel::state() const {
    const QString key = filters().toKey();
    if (lists_.value(key))
        return QStringLiteral("ready");
    if (lists_.failure(key))
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

bool VoucherReportSectionModel::hasValue() const {
    const auto l = list();
    return l && !l->empty();
}

// Also true when no list has loaded, so only together with a ready state() does it mean that
// nothing matched.
bool VoucherReportSectionModel::listEmpty() const {
    const auto l = list();
    return !l || l->empty();
}

// Ready needs both summaries. The revenue one is asked first, and its state is returned as it
// stands unless it is ready.
QString VoucherReportSectionModel::summaryState() const {
    if (!ctx_.store)
        return QStringLiteral("loading");
    const QString revenue = stateOf(ctx_.store->revenueSummary(), range_.key());
    if (revenue != u"ready")
        return revenue;
    return stateOf(ctx_.store->packageLiability(), kLiabilityKey);
}

QVariantList VoucherReportSectionModel::tiles() const {
    if (summaryState() != u"ready")
        return {};
    const reports::RevenueSummary r = *ctx_.store->revenueSummary().value(range_.key());
    const reports::PackageLiabilitySummary p = *ctx_.store->packageLiability().value(kLiabilityKey);
    const QString dot = QStringLiteral(" · ");
    return {voucherTile("sold", tr3("Sold", "售出", "售出"),
                        QString::number(r.vouchersSoldCount) + dot + voucherMoney(r.vouchersSoldAmount), "tag"),
            voucherTile("redeemed", tr3("Redeemed", "核銷", "核销"), QString::number(r.vouchersRedeemedCount), "check-circle"),
            voucherTile("refunded", tr3("Refunded (paid back, incl. tax & fees)", "退款（實退，含稅及費用）", "退款（实退，含税及费用）"),
                        QString::number(r.vouchersRefundedCount) + dot + voucherMoney(r.vouchersRefundedAmount), "undo"),
            voucherTile("unused", tr3("Unused (now)", "未使用（目前）", "未使用（目前）"),
                        QString::number(p.unusedVoucherCount) + dot + voucherMoney(p.unusedVoucherOutstanding), "money")};
}

QString VoucherReportSectionModel::countText() const {
    const auto l = list();
    if (!l)
        return {};
    const QString n = QString::number(l->size());
    return tr3(l->size() == 1 ? QStringLiteral("1 Gift Certificate") : n + QStringLiteral(" Gift Certificates"),
               QStringLiteral("共 ") + n + QStringLiteral(" 張"), QStringLiteral("共 ") + n + QStringLiteral(" 张"));
}

QVariantList VoucherReportSectionModel::chips() const {
    const AppLanguage language = activeLanguage();
    QVariantList out;
    for (const char* status : {"unused", "redeemed", "void"}) {
        const QString s = QString::fromLatin1(status);
        const QString label = s == u"void" ? tr3("Void / Refunded", "已作廢／已退款", "已作废／已退款")
                                           : vouchers::voucherStatusLabel(language, s);
        out.push_back(QVariantMap{{QStringLiteral("status"), s},
                                  {QStringLiteral("label"), label},
                                  {QStringLiteral("selected"), std::find(statuses_.begin(), statuses_.end(), s) != statuses_.end()}});
    }
    return out;
}

QString VoucherReportSectionModel::moreText() const {
    const auto l = list();
    if (!l || l->size() <= kShownAtFirst)
        return {};
    if (expanded_)
        return tr3("Show less", "收起", "收起");
    // The early return keeps this unsigned subtraction from wrapping. With 12 certificates, 5 are
    // shown and the text reads Show 7 more.
    const QString n = QString::number(l->size() - kShownAtFirst);
    return tr3(QStringLiteral("Show ") + n + QStringLiteral(" more"), QStringLiteral("顯示更多 ") + n + QStringLiteral(" 筆"),
               QStringLiteral("显示更多 ") + n + QStringLiteral(" 笔"));
}

void VoucherReportSectionModel::rebuildTable() {
    // No list yet gives an empty table, so rows of the former filters don't linger under the new
    // ones. Only this copy is cut below; the count and the export use the whole list.
    std::vector<vouchers::VoucherDto> shown = list().value_or(std::vector<vouchers::VoucherDto>{});
    if (!expanded_ && shown.size() > kShownAtFirst)
        shown.resize(kShownAtFirst);
    table_->setVouchers(std::move(shown));
}

// Takes its arguments by value, since callers pass statuses_ and query_ themselves. changed is
// emitted without waiting for the read, as the getters already look under the new key.
void VoucherReportSectionModel::filter(std::vector<QString> statuses, QString query) {
    statuses_ = std::move(statuses);
    query_ = std::move(query);
    if (ctx_.store)
        watch();
    emit changed();
}

void VoucherReportSectionModel::toggleStatus(const QString& status) {
    std::vector<QString> next = statuses_;
    // Order follows the clicks: with unused and void chosen, switching unused off and on again
    // leaves void, unused.
    const auto it = std::find(next.begin(), next.end(), status);
    if (it != next.end())
        next.erase(it);
    else
        next.push_back(status);
    filter(std::move(next), query_);
}

void VoucherReportSectionModel::setSearchText(const QString& text) {
    searchText_ = text;
    // Typing does not search, but emptying the field drops the search at once.
    if (text.trimmed().isEmpty() && !query_.isEmpty())
        filter(statuses_, QString());
    else
        emit changed();
}

void VoucherReportSectionModel::submitSearch() { filter(statuses_, searchText_.trimmed()); }

void VoucherReportSectionModel::toggleExpanded() {
    expanded_ = !expanded_;
    emit changed();
}

void VoucherReportSectionModel::openTicket(qint64 ticketId) {
    if (links_.go)
        links_.go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qlonglong>(ticketId)));
}

void VoucherReportSectionModel::openRecord(qint64 certificateId) {
    // Asks for the right again at the moment of opening, as it may have changed since QML read the
    // property.
    if (links_.push && opensRecords())
        links_.push(QStringLiteral("/settings/certificate-records/") + QString::number(certificateId));
}

// Covers the tiles as well as the list, each under the key in use now. Without a store even the
// list is left alone.
void VoucherReportSectionModel::retry() {
    if (!ctx_.store)
        return;
    readAgain(ctx_.store->revenueSummary(), range_.key());
    readAgain(ctx_.store->packageLiability(), kLiabilityKey);
    if (links_.repository)
        readReportKeyAgain<std::vector<vouchers::VoucherDto>>(&lists_, filters().toKey());
}

void VoucherReportSectionModel::exportCsv() {
    const auto l = list();
    if (!l || l->empty())
        return;
    const std::exception_ptr failure =
        saveCsv(QStringLiteral("gift_certificates"), vouchers::buildVoucherListCsv(activeLanguage(), *l),
                tr3("Couldn't export the CSV file.", "無法匯出 CSV 檔案。", "无法导出 CSV 文件。"));
    if (failure)
        qDebug().noquote() << QStringLiteral("[VoucherReportSection] export failed: ") +
                                  QString::fromStdString(obs::errorTypeName(failure));
}

} // namespace glimmerpad::reporting
