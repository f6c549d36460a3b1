#pragma once

// The desk of a whole sale over the primary's pipeline in process: the cart panel over the cart
// fixture's store, the checkout launcher with the program's checkout repositories, and the receipt
// service printing to a printer on loopback, printed after a cash sale as the printer settings say.
// The cart's checkout opens the launcher as the front desk does: on the sale's ticket when it has
// one, and with the cart's write for the first payment.

#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "fakes/loopback_receipts.h"
#include "features/cart/data/cart_fixture.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace glimmerpad::test {

struct CheckoutDeskRig {
    CartStore store;
    std::vector<QString> toasts;
    std::vector<std::tuple<std::int64_t, bool, bool>> printed; // ticket, card, drawer
    checkout::ClientSource client = checkout::fixedClient(store.client);
    LoopbackReceipts receipts{[c = store.client] { return c; }, true};
    std::unique_ptr<checkin::CartPanelViewModel> panel;
    std::unique_ptr<checkout::CheckoutLauncher> launcher;

    // `more` adds what one test's checkout needs beside the rig's services.
    explicit CheckoutDeskRig(std::function<void(checkout::CheckoutDialogServices&)> more = {}) {
        checkin::CartPanelViewModel::Deps deps;
        deps.cart = &store.cart;
        deps.writer = &store.writer;
        deps.appendToTicketId = [this] { return store.appendTo; };
        deps.setAppendToTicketId = [this](std::optional<std::int64_t> t) { store.appendTo = t; };
        deps.openQueueTab = [](const QString&) {};
        deps.openTicket = [](std::int64_t) {};
        deps.toast = [this](const QString& text, bool) { toasts.push_back(text); };
        deps.newKey = [] { return network::newIdempotencyKey(); };
        panel = std::make_unique<checkin::CartPanelViewModel>(std::move(deps));

        launcher = std::make_unique<checkout::CheckoutLauncher>([this, more] {
            checkout::CheckoutDialogServices s;
            s.quotes = std::make_shared<checkout::CheckoutQuoteRepository>(client);
            s.previews = std::make_shared<checkout::TenderPreviewRepository>(client);
            s.checkout = std::make_shared<checkout::CheckoutRepository>(client);
            s.giftCards = std::make_shared<checkout::UnavailableGiftCards>();
            s.egift = std::make_shared<checkout::UnavailableEgift>();
            s.autoPrint = [this](std::int64_t t, bool card, bool drawer) {
                printed.emplace_back(t, card, drawer);
                printing::autoPrintCompletedTicket(*receipts.provider, card, drawer, t);
            };
            s.reportFailure = [](const network::MoneyFailure& f) { ADD_FAILURE() << f.operation << " failed"; };
            s.toast = [this](const QString& text, bool) { toasts.push_back(text); };
            if (more)
                more(s);
            return s;
        });
        panel->setCheckoutOpener([this](checkin::CartCheckoutOpening opening) -> QCoro::Task<bool> {
            return showCheckout(std::move(opening));
        });
    }
    // The rig outlives every checkout the test opens.
    QCoro::Task<bool> showCheckout(checkin::CartCheckoutOpening opening) {
        auto completed = std::make_shared<bool>(false);
        checkout::CheckoutDialogInputs in;
        in.ensureTicket = opening.ensureTicket;
        in.existingTicketId = opening.ticketId;
        in.customerId = opening.sale->customerId();
        in.customerName = "Guest";
        in.initials = "G";
        in.lines = checkin::checkoutLinesOf(*opening.sale);
        in.onCompleted = [completed] { *completed = true; };
        co_await launcher->show(std::move(in));
        co_return *completed;
    }

    // The receipt job that reached the printer with the change on it, once it has.
    QByteArray cashReceipt() {
        if (!waitUntil([&] { return receipts.printer.received().contains("Change"); }, 10000))
            return {};
        for (const QByteArray& job : receipts.printer.jobs())
            if (job.contains("Change"))
                return job;
        return {};
    }
};

} // namespace glimmerpad::test
