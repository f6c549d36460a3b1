// The receipt bytes of a report a device already shows: the figures come back in the body and are
// laid out as they are, in the store's receipt language.

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/store_settings_table.h"
#include "core/models/json_read.h"
#include "core/models/report_json.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_language.h"
#include "core/receipt/report_receipt_builder.h"
#include "core/reports/receipt_mapping.h"
#include "core/reports/report_handler.h"

#include <QLocale>

namespace glimmerpad::network {

using namespace glimmerpad::reports;

namespace {

// Reads one end of the printed range as a calendar date; a time of day sent with it is dropped.
// The key named in a refusal is the one that failed, "from" or "to".
QDate receiptRangeDate(const JsonBody& body, const std::string& key) {
    const auto parsed = models::parseIsoDateTime(body.requiredText(key));
    // The refusal has to leave the function by throwing, because the next line reads the parsed
    // value without another test.
    if (!parsed)
        body.refuse(key);
    return parsed->date();
}

// The C locale keeps the printed date the same whatever the machine's regional settings: 5 March
// 2024 prints as 03/05/2024.
QString receiptDateText(QDate date) {
    return QLocale::c().toString(date, QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// Works in a fixed order: permission, section name, dates, store settings, then the figures of
// that one section, which go through their reader, the mapping to receipt types and the matching
// builder. Only the store settings come from the database. The first failing step decides the
// answer, so a bad date is reported before an unknown section or malformed figures.
HttpResponse ReportHandler::receipt(HttpRequest& q) {
    const ActorPermissions actor =
        requireAnyPermission(q, {Permission::accessReports, Permission::viewOwnReports}, tokens_);
    // Holding accessReports lifts the limit even when the actor also holds viewOwnReports.
    const bool ownOnly = !actor.permissions.contains(Permission::accessReports) &&
                         actor.permissions.contains(Permission::viewOwnReports);
    const JsonBody body = JsonBody::parseObject(q.body);
    const auto section = body.optionalText("section");
    if (!section)
        throw HttpError(400, "missing_section");
    // Stops such an actor before any dates or figures are read. An unknown section name therefore
    // gives them 403 here, not the 400 at the end of the chain.
    if (ownOnly && *section != "staff-earnings-detail")
        throw PermissionDeniedException(403, "permission_denied", std::nullopt);
    const QDate from = receiptRangeDate(body, "from");
    const QDate to = receiptRangeDate(body, "to");
    // A report of a single day prints one date instead of the same date twice.
    const QString range =
        from == to ? receiptDateText(from) : receiptDateText(from) + QStringLiteral(" - ") + receiptDateText(to);

    // The settings are copied out, so the transaction is over before any figures are parsed or
    // laid out.
    const db::StoreSetting settings = db_.transaction([&] { return db::readStoreSettings(db_); });
    const auto language = receipt::receiptLanguageFrom(QString::fromStdString(settings.receiptLanguage));
    const auto labels = receipt::ReportReceiptStrings::forLanguage(receipt::receiptLanguageName(language));
    const QString name = QString::fromStdString(settings.storeName);
    const QString address = QString::fromStdString(settings.storeAddress);
    const QString phone = QString::fromStdString(settings.storePhone);
    using B = receipt::ReportReceiptBuilder;
    // The figures come back as the device read them; a member that does not read is refused with its
    // path under "data".
    auto data = [&](bool list) {
        // The presence test must come first, since at() throws on a missing key. A list section
        // needs an array and the others an object; the wrong shape is refused here, before a
        // reader sees it.
        if (!body.has("data") || body.json().at("data").is_array() != list ||
            (!list && !body.json().at("data").is_object()))
            body.refuse("data");
        // The member is serialized and parsed again into a document of its own, so the readers
        // start at its root.
        return models::JsonDocument(body.json().at("data").dump(), "data");
    };
    auto object = [&] { return data(false); };
    // For the list sections: each element goes through the given reader, and one malformed element
    // refuses the whole receipt.
    auto rows = [&](auto read) { return toReceiptRows(readRows(data(true).root(), read)); };

    receipt::ReceiptOps ops;
    try {
        if (*section == "revenue") {
            ops = B::revenue(toReceipt(readRevenueSummary(object().root())), labels, range, name, address, phone);
        } else if (*section == "payments") {
            ops = B::payments(rows(readPaymentMethodRow), labels, range, name, address, phone);
        } else if (*section == "sales-detail") {
            ops = B::salesDetail(toReceipt(readSalesDetail(object().root())), labels, range, name, address, phone);
        } else if (*section == "staff-earnings") {
            ops = B::staffEarnings(rows(readStaffEarningsRow), labels, range, name, address, phone);
        } else if (*section == "discounts") {
            ops = B::discounts(toReceipt(readDiscountSummary(object().root())), labels, range, name, address, phone);
        } else if (*section == "voids") {
            ops = B::voids(toReceipt(readVoidedTicketsSummary(object().root())), labels, range, name, address, phone);
        } else if (*section == "attendance") {
            ops = B::attendance(rows(readAttendanceRow), labels, range, name, address, phone);
        } else if (*section == "labor-cost") {
            ops = B::laborCost(rows(readLaborCostRow), labels, range, name, address, phone);
        } else if (*section == "appointments") {
            ops = B::appointments(toReceipt(readAppointmentStats(object().root())), labels, range, name, address, phone);
        } else if (*section == "resource-utilization") {
            ops = B::resourceUtilization(rows(readResourceUtilizationRow), labels, range, name, address, phone);
        } else if (*section == "customers") {
            // Held in a local because both the tab and the figures are read from the same
            // document; calling object() twice would parse it twice.
            const models::JsonDocument figures = object();
            // Without an activeTab the receipt is laid out for the "period" tab.
            const QString tab = models::json::optText(figures.root(), "activeTab").value_or(QStringLiteral("period"));
            ops = B::customers(toReceipt(readCustomerAnalytics(figures.root())), tab, labels, range, name, address, phone);
        } else if (*section == "gift-cards") {
            ops = B::giftCards(toReceipt(readGiftCardSummary(object().root())), labels, range, name, address, phone);
        } else if (*section == "loyalty") {
            ops = B::loyalty(toReceipt(readLoyaltySummary(object().root())), labels, range, name, address, phone);
        } else if (*section == "staff-earnings-detail") {
            const StaffEarningsDetail detail = readStaffEarningsDetail(object().root());
            if (ownOnly && detail.staffId != actor.staffId)
                throw PermissionDeniedException(403, "permission_denied", std::nullopt);
            ops = B::staffEarningsDetail(toReceipt(detail), labels, range, name, address, phone);
        } else {
            throw HttpError(400, "unknown_section");
        }
    } catch (const models::JsonDecodeError& e) {
        // Turns a decoding failure into a 400 that names the member. No response has been started
        // yet, as the bytes are encoded only after the whole layout succeeded.
        throw HttpError(400, "invalid_body", {{"field", e.within("data").path()}});
    }
    const QByteArray bytes = receipt::ReceiptEncoder::encode(ops);
    HttpResponse out;
    out.headers.set("Content-Type", "application/octet-stream");
    // The length is passed explicitly because encoded receipt bytes may contain zeros, where a
    // plain C string copy would end.
    out.body.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return out;
}

} // namespace glimmerpad::network
