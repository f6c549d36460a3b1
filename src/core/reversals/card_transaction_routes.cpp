#include "core/reversals/card_transaction_routes.h"

#include "core/database/app_database.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_records.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

template <class T>
ojson journalValue(const std::optional<T>& v) {
    return v ? ojson(*v) : ojson();
}

ojson cardSaleJson(const db::CardTransaction& row) {
    ojson o = ojson::object();
    o["id"] = row.id;
    o["createdAt"] = isoLocalText(row.createdAt);
    o["amount"] = row.amount;
    o["tipAmount"] = journalValue(row.tipAmount);
    o["settled"] = row.settled;
    o["batchNo"] = journalValue(row.batchNo);
    o["cardBrand"] = journalValue(row.cardBrand);
    o["cardLast4"] = journalValue(row.cardLast4);
    o["authCode"] = journalValue(row.authCode);
    o["transNo"] = journalValue(row.transNo);
    o["merchantOrderNo"] = row.merchantOrderNo;
    o["refNo"] = journalValue(row.refNo);
    o["responseCode"] = journalValue(row.responseCode);
    o["transStatus"] = journalValue(row.transStatus);
    o["transType"] = row.transType;
    o["payScenario"] = journalValue(row.payScenario);
    o["transport"] = journalValue(row.transport);
    o["terminalIp"] = journalValue(row.terminalIp);
    o["ticketId"] = journalValue(row.ticketId);
    o["origMerchantOrderNo"] = journalValue(row.origMerchantOrderNo);
    o["paymentId"] = journalValue(row.paymentId);
    return o;
}

} // namespace

CardTransactionHandler::CardTransactionHandler(const RouteDeps& deps) : db_(*deps.database) {}

void CardTransactionHandler::mount(Router& router) {
    router.get("/api/card-transactions/merchant-no",
               [this](HttpRequest& q) { return guarded(q, [&] { return merchantNo(q); }); });
    router.get("/api/tickets/<id>/card-transaction",
               [this](HttpRequest& q) { return guarded(q, [&] { return saleForTicket(q); }); });
}

HttpResponse CardTransactionHandler::merchantNo(HttpRequest&) {
    const auto value = db_.selectValue(
        "SELECT merchant_no FROM card_transactions WHERE merchant_no IS NOT NULL AND merchant_no <> '' "
        "ORDER BY created_at DESC, id DESC LIMIT 1");
    const bool found = value && std::holds_alternative<std::string>(*value);
    return HttpResponse::json(200, ojson{{"merchantNo", found ? ojson(std::get<std::string>(*value)) : ojson()}});
}

HttpResponse CardTransactionHandler::saleForTicket(HttpRequest& request) {
    // The terminal flows read this plain answer for an id that is no whole number.
    const auto ticketId = parseDecimal(request.params.at(0));
    if (!ticketId)
        return HttpResponse::text(400, "bad id");
    const auto orderNo = queryValue(request, "merchantOrderNo");
    const auto rows =
        orderNo ? db_.cardTransactions().select(
                      db::Where("ticket_id = ? AND trans_type = 'sale' AND merchant_order_no = ?", {*ticketId, *orderNo}),
                      "ORDER BY created_at DESC, id DESC LIMIT 1")
                : db_.cardTransactions().select(db::Where("ticket_id = ? AND trans_type = 'sale'", {*ticketId}),
                                                "ORDER BY created_at DESC, id DESC LIMIT 1");
    if (rows.empty())
        return HttpResponse::json(404, ojson{{"error", "no_card_sale"}});
    return HttpResponse::json(200, cardSaleJson(rows.front()));
}

} // namespace glimmerpad::network
