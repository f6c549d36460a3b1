/*
 * Edits one export request in place and announces each edit with changed, upon which the view
 * reads the column rows anew with their ticks and labels. Confirming copies the request into the
 * result before closed goes out, so whoever listens for closed can read the choice there. Closing
 * in any other way leaves the result empty. The object ends once: after the first close neither
 * confirm nor close does anything more.
 */
#include "features/customers/presentation/customers_export_view_model.h"

#include "features/customers/presentation/customers_screen_support.h"

#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::customers {

namespace {

QString exportColumnLabel(CustomerExportColumn column) {
    // No default case, so the compiler can warn when a new column has no label; the return below
    // the switch serves values outside the enum.
    switch (column) {
    case CustomerExportColumn::basic: return tr3("Basic Information (Customer ID & Name)", "基本資料（客戶編號、姓名）", "基本资料（客户编号、姓名）");
    case CustomerExportColumn::contact: return tr3("Contact Information (Phone Number & Email)", "聯絡方式（電話、Email）", "联系方式（电话、Email）");
    case CustomerExportColumn::visit: return tr3("Visit Summary (Last Visit & Total Visit)", "到店摘要（上次到店、總到店次數）", "到店摘要（上次到店、总到店次数）");
    case CustomerExportColumn::spending: return tr3("Spending Summary (Total Spend & Avg. Spend)", "消費摘要（累計消費、平均消費）", "消费摘要（累计消费、平均消费）");
    case CustomerExportColumn::loyalty: return tr3("Loyalty (Tier & Points Balance)", "會員（等級、點數餘額）", "会员（等级、点数余额）");
    case CustomerExportColumn::activePackages: return tr3("Active Packages", "有效套餐", "有效套餐");
    case CustomerExportColumn::storeCredit: return tr3("Store Credit", "店內儲值金", "店内储值金");
    case CustomerExportColumn::createdDate: return tr3("Created Date", "建立日期", "建立日期");
    }
    return {};
}

CustomerExportRequest startingExportRequest() {
    return {CustomerExportScope::all,
            {CustomerExportColumn::basic, CustomerExportColumn::contact, CustomerExportColumn::visit,
             CustomerExportColumn::spending},
            CustomerExportFormat::xlsx};
}

} // namespace

CustomersExportViewModel::CustomersExportViewModel(const ScreenServices& services, QString folder, QObject* parent)
    : QObject(parent), request_(startingExportRequest()), folder_(std::move(folder)) {
    // The labels are built in columnRows(), so a language change needs no more than this signal.
    services.onLanguageChange(this, [this] { emit changed(); });
}

QVariantList CustomersExportViewModel::columnRows() const {
    QVariantList out;
    for (CustomerExportColumn column : kAllExportColumns)
        out << QVariantMap{{QStringLiteral("name"), exportColumnName(column)},
                           {QStringLiteral("label"), exportColumnLabel(column)},
                           {QStringLiteral("checked"), request_.columns.contains(column)}};
    return out;
}

void CustomersExportViewModel::setScope(int scope) {
    // Clamped before the cast, so the enum holds one of its two values: -1 becomes 0 and 5 becomes
    // 1.
    request_.scope = CustomerExportScope(std::clamp(scope, 0, 1));
    emit changed();
}

void CustomersExportViewModel::toggleColumn(const QString& name) {
    for (CustomerExportColumn column : kAllExportColumns) {
        if (exportColumnName(column) != name)
            continue;
        // erase returns how many entries it removed: 0 means the column was not ticked, so it is
        // added instead. The loop runs over the fixed list of columns, so changing the set does
        // not disturb it. An unknown name changes nothing.
        if (!request_.columns.erase(column))
            request_.columns.insert(column);
    }
    emit changed();
}

void CustomersExportViewModel::setFormat(int format) {
    // Clamped like the scope, to 0 or 1.
    request_.format = CustomerExportFormat(std::clamp(format, 0, 1));
    emit changed();
}

void CustomersExportViewModel::setFolder(const QString& folder) {
    folder_ = folder;
    emit changed();
}

void CustomersExportViewModel::clear() {
    request_ = startingExportRequest();
    emit changed();
}

void CustomersExportViewModel::confirm() {
    // With no column ticked the drawer stays open and no result is set.
    if (!ready() || closed_)
        return;
    // Must come before close(), whose signal tells the opener to look at the result.
    result_ = request_;
    close();
}

void CustomersExportViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    emit closed();
}

} // namespace glimmerpad::customers
