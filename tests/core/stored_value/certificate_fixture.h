/*
 * Builds a store in which certificates can be sold, staged on service lines, redeemed, voided and
 * refunded, with helpers that send those steps as HTTP requests under one manager token. The
 * constructor prepares the till session, the seller and the certificate definition that the
 * helpers rely on. Tests that need a finished sale skip the requests and insert its rows with
 * soldCertificate.
 */
#pragma once

// A primary with an open till, a staff member who sells certificates and a definition to sell, driven
// through the whole pipeline; sales may also be written straight into the store.

#include "core/checkout/tip_fixture.h"
#include "core/database/tables/store_settings_table.h"
#include "core/observability/obs_test_logger.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::test {

using CertJson = nlohmann::ordered_json;

struct CertificateStore {
    // Must stay above s: members are built in declaration order, and the lambda handed to s reads
    // log.logger. The manager token is minted from s, so it has to follow s in turn.
    ObsTestLogger log;
    PaidTicketStore s{[this](network::ServerDeps& deps) { deps.obsLogger = log.logger; }};
    std::int64_t session = 0;
    std::int64_t seller = 0;
    std::int64_t definition = 0;
    // Sells, stages, checks out, voids and refunds.
    std::string manager = s.fx.tokens
                              .mint({network::Permission::editOrderItems, network::Permission::voidTicket,
                                     network::Permission::refundOrder, network::Permission::manageGiftCards,
                                     network::Permission::accessReports},
                                    true, 5, 43200s)
                              .token;

    CertificateStore() {
        db::readStoreSettings(*s.db);
        // With the tax rates at zero, totals equal prices: two certificates at 10 check out for
        // exactly 20.
        s.exec("UPDATE store_settings SET tax_rate = 0, service_tax_rate = 0, product_tax_rate = 0");
        session = s.session("open");
        seller = s.staff("Sally");
        // One session at a price of 10 with a commission rate of 0.125, so each sale through sell
        // earns the seller 1.25.
        definition = s.exec("INSERT INTO service_packages (name, type, total_sessions, service_id, price, "
                            "is_certificate, sale_commission_rate) VALUES ('Cut gift', 'sessions', 1, 1, 10, 1, 0.125)");
    }
    // A ticket in 'waiting' with a zero total, ready to be sold on, staged on and checked out.
    std::int64_t openTicket() { return s.ticket(0, 0, std::nullopt, "waiting"); }
    std::string ticketPath(std::int64_t ticket, const std::string& rest) const {
        return "/api/tickets/" + std::to_string(ticket) + rest;
    }
    Reply sell(std::int64_t ticket, const std::string& code) {
        return s.post(ticketPath(ticket, "/vouchers"), {{"packageId", definition}, {"code", code}, {"staffId", seller}},
                      {}, manager);
    }
    // An empty payments array with a total of 0 suits a ticket whose service is fully covered by a
    // staged certificate.
    Reply checkout(std::int64_t ticket, const CertJson& payments, double total,
                   std::map<std::string, std::string> headers = {}) {
        return s.post(ticketPath(ticket, "/checkout"), {{"payments", payments}, {"quotedTotal", total}},
                      std::move(headers), manager);
    }
    Reply stage(std::int64_t ticket, std::int64_t line, const std::string& code) {
        return s.call("PATCH", ticketPath(ticket, "/services/" + std::to_string(line) + "/redemption"),
                      CertJson{{"voucherCode", code}}.dump(), manager);
    }
    Reply voidTicket(std::int64_t ticket) {
        return s.call("PATCH", ticketPath(ticket, "/void"), CertJson{{"reason", "mistake"}}.dump(), manager);
    }
    // The body may hold a reason, a cardReversal with the terminal's result, or nothing; headers
    // carry the idempotency key.
    Reply refund(std::int64_t voucher, const CertJson& body, std::map<std::string, std::string> headers = {}) {
        return s.call("POST", "/api/vouchers/" + std::to_string(voucher) + "/refund", body.dump(), manager, headers);
    }
    Reply preview(std::int64_t voucher) {
        return s.call("POST", "/api/vouchers/" + std::to_string(voucher) + "/refund-preview", "{}", manager);
    }
    std::string voucherStatus(std::int64_t voucher) {
        return s.text("SELECT status FROM vouchers WHERE id = ?", {voucher}).value_or("");
    }

    // A completed sale of one certificate written straight into the store: its ticket, the voucher
    // line (with its tax) and the voucher. Answers the voucher id.
    std::int64_t soldCertificate(std::int64_t ticket, const std::string& code, double price, double tax = 0) {
        const auto line = s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price, service_id, name, tax) "
                                 "VALUES (?, ?, ?, ?, 1, 'Cut gift', ?)",
                                 {ticket, definition, code, price, tax});
        return s.exec("INSERT INTO vouchers (code, package_id, service_id, name, price, tax, ticket_id, "
                      "ticket_voucher_id, sold_at, status) VALUES (?, ?, 1, 'Cut gift', ?, ?, ?, ?, 500, 'unused')",
                      {code, definition, price, tax, ticket, line});
    }
};

} // namespace glimmerpad::test
