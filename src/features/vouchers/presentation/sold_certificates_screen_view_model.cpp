/*
 * Keeps the list of sold certificates with its status chips and search. Every change of filter
 * goes through apply, which stores the filters, gives the query a new fetch and reloads; the
 * query's changed signal then leads to rebuildRows, which turns the result into display rows. The
 * typed text and the applied search are separate, so typing alone does not load anything.
 */
#include "features/vouchers/presentation/sold_certificates_screen_view_model.h"

#include "core/models/data_domain.h"
#include "features/vouchers/data/voucher_columns.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::vouchers {

namespace {

QVariantMap certificateRow(const VoucherDto& v) {
    const AppLanguage l = activeLanguage();
    const QStringList cells = voucherListCells(l, v);
    QVariantMap row;
    row.insert(QStringLiteral("id"), QVariant::fromValue<qlonglong>(v.id));
    row.insert(QStringLiteral("serial"), cells[int(VoucherCol::serial)]);
    row.insert(QStringLiteral("status"), v.status);
    row.insert(QStringLiteral("refunded"), v.refunded);
    row.insert(QStringLiteral("statusLabel"), cells[int(VoucherCol::status)]);
    row.insert(QStringLiteral("service"), cells[int(VoucherCol::service)]);
    row.insert(QStringLiteral("sold"), cells[int(VoucherCol::sold)]);
    const QString presenter = cells[int(VoucherCol::presentedBy)];
    // The prefix is added only when there is a name, so an empty string tells the view to leave
    // the line out.
    row.insert(QStringLiteral("presentedBy"),
               presenter.isEmpty() ? QString() : tr3("Presented by ", "送禮人：", "送礼人：") + presenter);
    const QString recipient = cells[int(VoucherCol::recipient)];
    row.insert(QStringLiteral("recipient"),
               recipient.isEmpty() ? QString() : tr3("Recipient: ", "收禮人：", "收礼人：") + recipient);
    row.insert(QStringLiteral("price"), cells[int(VoucherCol::price)]);
    return row;
}

} // namespace

SoldCertificatesScreenViewModel::SoldCertificatesScreenViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      list_(new QueryOf<std::vector<VoucherDto>>(QStringLiteral("soldCertificates"), this)) {
    list_->watch(deps_.services, data::DataDomainSet{data::DataDomain::vouchers});
    connect(list_, &Query::changed, this, [this] {
        if (list_->failed())
            qDebug().noquote() << "[SoldCertificatesScreen] load failed:" << list_->errorText();
        rebuildRows();
    });
    // Rows hold translated text, so a language change has to build them again; a signal alone
    // would show the old wording.
    deps_.services.onLanguageChange(this, [this] { rebuildRows(); });
    // Also starts the first load, which is why it follows the connections above.
    apply(filters_.statuses, filters_.q);
}

QString SoldCertificatesScreenViewModel::listState() const {
    // An error outranks a value still held from an earlier load, and "empty" is reported only for
    // a load that succeeded.
    if (!list_->value())
        return list_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    if (list_->failed())
        return QStringLiteral("error");
    return list_->value()->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString SoldCertificatesScreenViewModel::errorText() const {
    return tr3("Couldn't load the Gift Certificate list.", "無法載入服務券清單。", "无法载入服务券清单。");
}

QString SoldCertificatesScreenViewModel::emptyText() const {
    // A search of spaces alone does not count as a filter, so it gets the text for no sales.
    if (!filters_.statuses.empty() || !filters_.q.trimmed().isEmpty())
        return tr3("No Gift Certificates match these filters.", "沒有符合條件的服務券。", "没有符合条件的服务券。");
    return tr3("No Gift Certificates sold yet.", "尚未售出任何服務券。", "尚未售出任何服务券。");
}

QVariantList SoldCertificatesScreenViewModel::chips() const {
    QVariantList out;
    const AppLanguage l = activeLanguage();
    for (const QString& status : {QStringLiteral("unused"), QStringLiteral("redeemed"), QStringLiteral("void")}) {
        QVariantMap chip;
        chip.insert(QStringLiteral("status"), status);
        // This chip has its own label because it stands for refunded certificates as well as
        // voided ones.
        chip.insert(QStringLiteral("label"), status == QLatin1String("void")
                                                 ? tr3("Void / Refunded", "已作廢／已退款", "已作废／已退款")
                                                 : voucherStatusLabel(l, status));
        chip.insert(QStringLiteral("selected"),
                    std::find(filters_.statuses.begin(), filters_.statuses.end(), status) != filters_.statuses.end());
        out << chip;
    }
    return out;
}

// With "123" applied, typing "1234" only updates the text, while deleting down to blanks reloads
// without a search. If nothing was applied, emptying the field loads nothing.
void SoldCertificatesScreenViewModel::setSearchText(const QString& text) {
    searchText_ = text;
    // Typing never searches; emptying the field resets an applied search at once.
    if (text.trimmed().isEmpty() && !filters_.q.isEmpty())
        apply(filters_.statuses, QString());
    else
        emit changed();
}

void SoldCertificatesScreenViewModel::submitSearch() { apply(filters_.statuses, searchText_.trimmed()); }

void SoldCertificatesScreenViewModel::clearSearch() {
    searchText_.clear();
    apply(filters_.statuses, QString());
}

// Removes the status if it is selected and appends it otherwise: from unused and void, toggling
// unused leaves void, and toggling redeemed gives all three. With none left, no status filter is
// applied.
void SoldCertificatesScreenViewModel::toggleStatus(const QString& status) {
    std::vector<QString> next;
    bool was = false;
    for (const QString& s : filters_.statuses) {
        if (s == status)
            was = true;
        else
            next.push_back(s);
    }
    if (!was)
        next.push_back(status);
    apply(std::move(next), filters_.q);
}

void SoldCertificatesScreenViewModel::retry() { list_->reload(); }

void SoldCertificatesScreenViewModel::open(qlonglong certificateId) {
    if (deps_.push)
        deps_.push(QStringLiteral("/settings/certificate-records/") + QString::number(certificateId));
}

void SoldCertificatesScreenViewModel::apply(std::vector<QString> statuses, QString query) {
    filters_.statuses = std::move(statuses);
    filters_.q = std::move(query);
    std::shared_ptr<VoucherRepository> repository = deps_.repository;
    // A copy rebuilt from the key, so the fetch keeps the filters it was made for even if filters_
    // changes later.
    const VoucherFilters filters = VoucherFilters::fromKey(filters_.toKey());
    list_->setFetch([repository, filters]() { return repository->list(filters); });
    // Cleared before the reload, so rows of the previous filters do not stand under the new ones
    // while the load runs.
    rows_.clear();
    list_->reload();
    emit changed();
}

void SoldCertificatesScreenViewModel::rebuildRows() {
    rows_.clear();
    if (const auto& value = list_->value())
        for (const VoucherDto& v : *value)
            rows_ << certificateRow(v);
    emit changed();
}

} // namespace glimmerpad::vouchers
