/*
 * Turns one ticket into the encoded bytes of its receipt. ticketReceiptBytes loads the ticket row,
 * hydrates it with its lines, payments and refunds, gathers the remaining inputs into a
 * ReceiptGathered, converts both into a ReceiptData, and passes that through the receipt builder
 * and encoder. Database reads stay in the loading and gathering steps; toReceiptData and the rcpt
 * helpers it calls work on what was already loaded. Within the conversion the order matters:
 * payments and adjustments read the total, so it must be set before they run.
 */
#include "core/tickets/ticket_receipt.h"

#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/settings/store_settings_repository.h"
#include "core/sales/card_sale_reversals.h"
#include "core/sales/ticket_json.h"
#include "core/sales/ticket_totals.h"
#include "core/settings/store_logo_copy.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"
#include "core/receipt/receipt_strings.h"
#include "core/receipt/refund_payment_assignment.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "core/utils/suggested_tip_percents.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace glimmerpad::network {

using receipt::ReceiptLanguage;
using receipt::TextPair;

namespace {

QString rcptQ(const std::string& text) {
    return QString::fromStdString(text);
}

QString rcptMoneyText(Money amount) {
    return utils::formatCents(amount.cents());
}

// Keeps a missing key apart from a stored empty text: the first gives none, the second an engaged
// optional. Callers that don't care apply value_or.
std::optional<std::string> rcptSetting(const ReceiptSettingsMap& settings, const std::string& key) {
    const auto it = settings.find(key);
    if (it == settings.end())
        return std::nullopt;
    return it->second;
}

// Writes a rate as text that rcptRatePercent can parse back. Fifteen significant digits keep a
// rate such as 0.08875 intact, where the default of six could round a longer one.
std::string rcptRateText(double rate) {
    return QString::number(rate, 'g', 15).toStdString();
}

// A stored percent wins; else the store rate from the settings, as a percent; else none.
std::optional<double> rcptRatePercent(const std::optional<double>& stored, const ReceiptSettingsMap& settings,
                                      const std::string& key) {
    // The stored value is already a percent, so it is returned unscaled: 8.875 stays 8.875.
    if (stored)
        return stored;
    const auto text = rcptSetting(settings, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double rate = rcptQ(*text).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Settings hold the rate as a fraction, so it is scaled here: "0.08875" becomes 8.875. Text
    // that isn't a number has already given none above.
    return rate * 100;
}

// Prints in the machine's local time zone. The C locale keeps AM and PM in English whatever the
// system language is, so 14:05 local time reads 02:05 PM.
QString rcptDateTime(const db::DateTime& at) {
    return QLocale::c().toString(at.toLocalTime(), QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

QString rcptDate(const db::DateTime& at) {
    return QLocale::c().toString(at.toLocalTime(), QStringLiteral("MM/dd/yyyy"));
}

// One character beyond the Latin-1 range is enough, so a mixed name such as "Spa 護理" counts, while
// an accented Latin letter such as "é" (233) does not.
bool rcptLooksChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 255; });
}

// The printed name pair of a catalogue item: in a bilingual receipt the alternative name joins the
// primary one, the Chinese one first.
TextPair rcptItemName(ReceiptLanguage language, const QString& name, const std::optional<std::string>& alt) {
    // In a single-language receipt the alternative name is ignored and the primary name is printed
    // alone.
    if (language == ReceiptLanguage::both && alt) {
        const QString trimmed = rcptQ(*alt).trimmed();
        // A blank alternative, or one equal to the primary name, is dropped so that the same text
        // isn't printed twice.
        if (!trimmed.isEmpty() && trimmed != name) {
            // The names swap only when the alternative alone looks Chinese. If both or neither do,
            // the primary name keeps the first place.
            if (!rcptLooksChinese(name) && rcptLooksChinese(trimmed))
                return {trimmed, name};
            return {name, trimmed};
        }
    }
    return {name, std::nullopt};
}

// The suffix goes on both halves of the pair, so each language's text stays complete by itself; a
// missing second half stays missing.
TextPair rcptWithSuffix(const TextPair& pair, const QString& suffix) {
    TextPair out{pair.first + QLatin1Char(' ') + suffix, std::nullopt};
    if (pair.second)
        out.second = *pair.second + QLatin1Char(' ') + suffix;
    return out;
}

TextPair rcptPair(ReceiptLanguage language, const char* english, const char* chinese) {
    return receipt::textPair(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
}

TextPair rcptServicePackage(ReceiptLanguage language) {
    return rcptPair(language, "Service Package", "服務套餐");
}

// Puts the masked code behind the label in each language, so the full card number does not reach
// the detail text.
TextPair rcptGiftCardNumberDetail(const QString& code, ReceiptLanguage language) {
    const QString masked = utils::maskGiftCardCode(code);
    const TextPair label = rcptPair(language, "Card Number", "卡號");
    TextPair out{label.first + QStringLiteral(": ") + masked, std::nullopt};
    if (label.second)
        out.second = *label.second + QStringLiteral(": ") + masked;
    return out;
}

// The amount is the total for the whole quantity, not a unit price; callers multiply or sum before
// they call.
receipt::ReceiptItem rcptItem(const TextPair& name, int quantity, Money amount) {
    receipt::ReceiptItem item;
    item.name = name.first;
    item.nameSecondary = name.second;
    item.quantity = quantity;
    item.amount = amount;
    return item;
}

// What a service line is covered by, for merging neighbours: a certificate, a package (by name), or
// nothing.
std::string rcptCoverage(const HydratedServiceLine& line) {
    // A certificate takes precedence over a package. The prefixes keep the three kinds of key from
    // colliding, so a package named "12" ("p:12") never equals certificate 12 ("v:12"). Two
    // customer packages with the same name share a key and can merge; without a name the customer
    // package id keeps them apart.
    const auto& ts = line.ticketService;
    if (ts.voucherId)
        return "v:" + std::to_string(*ts.voucherId);
    if (ts.customerPackageId)
        return line.packageName ? "p:" + *line.packageName : "c:" + std::to_string(*ts.customerPackageId);
    return {};
}

// The first assignment stands for the whole line. Lines without assignments all give none, so they
// compare equal and can merge with each other.
std::optional<std::int64_t> rcptFirstStaffId(const HydratedServiceLine& line) {
    if (line.assignments.empty())
        return std::nullopt;
    return line.assignments.front().assignment.staffId;
}

// Folds runs of neighbouring equal lines into one item with a count and a summed price. Lines
// priced 30.00, 30.00 and 45.00 give one item of quantity 2 at 60.00 and one at 45.00. Since only
// neighbours merge, the order A, B, A gives three items.
std::vector<receipt::ReceiptItem> rcptServiceItems(const HydratedTicket& h, ReceiptLanguage language,
                                                   const std::optional<std::map<std::int64_t, std::int64_t>>& owners) {
    std::vector<receipt::ReceiptItem> out;
    const auto& lines = h.services;
    std::size_t i = 0;
    while (i < lines.size()) {
        const auto& first = lines[i];
        const auto& fts = first.ticketService;
        const Money firstPrice = fts.price;
        int count = 0;
        Money price;
        Money preRedeem;
        std::size_t j = i;
        // The scan starts at the first line itself, which matches its own values, so each pass
        // takes at least one line and the outer loop moves forward.
        for (; j < lines.size(); ++j) {
            const auto& ts = lines[j].ticketService;
            const Money linePrice = ts.price;
            // The customer splits a run only when owner labels are wanted. Without owners, equal
            // lines of different customers merge, as nothing printed would tell them apart.
            const bool same = ts.serviceName == fts.serviceName &&
                              rcptFirstStaffId(lines[j]) == rcptFirstStaffId(first) &&
                              rcptCoverage(lines[j]) == rcptCoverage(first) && linePrice == firstPrice &&
                              (!owners || ts.customerId == fts.customerId);
            if (!same)
                break;
            ++count;
            price += linePrice;
            // Sums the prices from before redemption over the run; a line that stored none adds
            // zero.
            preRedeem += ts.preRedeemPrice.value_or(Money());
        }
        i = j;

        auto item = rcptItem(rcptItemName(language, rcptQ(fts.serviceName), first.serviceNameAlt), count, price);
        if (fts.voucherId || fts.customerPackageId) {
            // Stays empty when no earlier price is known, so the label functions get no amount
            // rather than a zero.
            const QString was = preRedeem.isPositive() ? rcptMoneyText(preRedeem) : QString();
            const QString fallback = rcptServicePackage(language).first;
            TextPair detail;
            // Same precedence as in rcptCoverage: with both ids set, the line is described by its
            // certificate. An absent or empty name falls back to the generic package label.
            if (fts.voucherId) {
                const QString code = first.voucherCode ? utils::maskGiftCardCode(rcptQ(*first.voucherCode)) : QString();
                const QString name =
                    first.voucherName && !first.voucherName->empty() ? rcptQ(*first.voucherName) : fallback;
                detail = receipt::receiptRedeemedWithVoucherLabel(language, code, name, was);
            } else {
                const QString name =
                    first.packageName && !first.packageName->empty() ? rcptQ(*first.packageName) : fallback;
                detail = receipt::receiptCoveredByPackageLabel(language, name, was);
            }
            item.detail = detail.first;
            item.detailSecondary = detail.second;
        }
        // The owner comes from the first line of the run, which is enough because the merge test
        // above already required the same customer id whenever owners is set.
        if (owners && first.customer) {
            // Stays empty for a customer who isn't in the owners map; the label is then built from
            // the name and the guest flag.
            std::optional<int> guestIndex;
            if (const auto it = owners->find(first.customer->id); it != owners->end())
                guestIndex = static_cast<int>(it->second);
            const TextPair owner = receipt::receiptLineOwnerLabel(language, guestIndex, rcptQ(first.customer->name),
                                                                  first.customer->isGuest);
            item.ownerLabel = owner.first;
            item.ownerLabelSecondary = owner.second;
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Prints products at the units that remain rather than the units first sold. The remaining entries
// pair with the product lines by index, so both lists must keep the same order.
std::vector<receipt::ReceiptItem> rcptProductItems(const HydratedTicket& h, ReceiptLanguage language) {
    std::vector<receipt::ReceiptItem> out;
    const auto remaining = remainingProductLines(h);
    for (std::size_t i = 0; i < h.products.size() && i < remaining.size(); ++i) {
        const auto& line = h.products[i];
        const auto [price, units] = remaining[i];
        // A line with no units left disappears from the items.
        if (units <= 0)
            continue;
        std::optional<std::string> alt;
        if (const auto it = h.productNameAltByProductId.find(line.productId); it != h.productNameAltByProductId.end())
            alt = it->second;
        // The price is per unit here, so 2 units at 12.50 give an amount of 25.00.
        out.push_back(rcptItem(rcptItemName(language, rcptQ(line.productName), alt), static_cast<int>(units),
                               price.times(units)));
    }
    return out;
}

std::vector<receipt::ReceiptItem> rcptGiftCardItems(const HydratedTicket& h, ReceiptLanguage language) {
    std::vector<receipt::ReceiptItem> out;
    for (const auto& line : h.giftCards) {
        const auto it = h.giftCardTypeByCode.find(line.code);
        // A code without a known type is treated as a purchase.
        const bool topup = it != h.giftCardTypeByCode.end() && it->second == "topup";
        auto item = rcptItem(topup ? rcptPair(language, "Gift Card Top-up", "禮品卡儲值")
                                   : rcptPair(language, "Gift Card Purchase", "禮品卡購買"),
                             1, line.amount);
        const TextPair detail = rcptGiftCardNumberDetail(rcptQ(line.code), language);
        item.detail = detail.first;
        item.detailSecondary = detail.second;
        out.push_back(std::move(item));
    }
    return out;
}

// Groups packages by package id and price. Unlike service lines, equal packages merge even when
// others stand between them, and items come out in the order in which each group first appeared.
std::vector<receipt::ReceiptItem> rcptPackageItems(const HydratedTicket& h, ReceiptLanguage language) {
    struct Group {
        // Points into the ticket's own package list, which outlives this function's groups and
        // must not change while they are in use.
        const HydratedPackageLine* first;
        int count;
    };
    std::vector<Group> groups;
    for (const auto& line : h.packages) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.first->line.packageId == line.line.packageId &&
                   g.first->line.price == line.line.price;
        });
        if (it == groups.end())
            groups.push_back({&line, 1});
        else
            ++it->count;
    }
    std::vector<receipt::ReceiptItem> out;
    for (const auto& g : groups) {
        const auto& catalog = g.first->catalog;
        // Without a catalogue entry the generic package label serves as the name, and the detail
        // below then repeats it.
        const TextPair name =
            catalog ? rcptItemName(language, rcptQ(catalog->name), catalog->nameAlt) : rcptServicePackage(language);
        auto item = rcptItem(name, g.count, g.first->line.price.times(g.count));
        const TextPair detail = rcptServicePackage(language);
        item.detail = detail.first;
        item.detailSecondary = detail.second;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<receipt::ReceiptItem> rcptVoucherItems(const HydratedTicket& h, ReceiptLanguage language) {
    std::vector<receipt::ReceiptItem> out;
    for (const auto& v : h.vouchers) {
        // The name on the issued certificate wins, then the one kept on the sale line, then the
        // catalogue's. Empty names are passed over, so an unnamed certificate still picks up the
        // next source.
        std::string base;
        if (v.issued && !v.issued->name.empty())
            base = v.issued->name;
        else if (v.line.name && !v.line.name->empty())
            base = *v.line.name;
        else if (v.catalog)
            base = v.catalog->name;
        const TextPair pair =
            rcptItemName(language, rcptQ(base), v.catalog ? v.catalog->nameAlt : std::optional<std::string>());
        // The code is added to the first name only; a second-language name stays without it.
        auto item = rcptItem({pair.first + QStringLiteral(" #") + rcptQ(v.line.code), pair.second}, 1,
                             v.line.price);
        out.push_back(std::move(item));
    }
    return out;
}

// Builds candidates in order of preference and prints the first non-empty name. A ticket without
// services starts with whoever sold a package, then a certificate, then a product. After that come
// the staff member at checkout and the first assigned staff member of the service lines. If none
// has a name the result is empty.
QString rcptCashierName(const HydratedTicket& h, const ReceiptGathered& g) {
    std::vector<std::optional<std::string>> candidates;
    if (h.services.empty()) {
        std::optional<std::string> seller;
        for (const auto& p : h.packages)
            if (p.sellerName && !p.sellerName->empty()) {
                seller = p.sellerName;
                break;
            }
        if (!seller)
            for (const auto& v : h.vouchers)
                if (v.sellerName && !v.sellerName->empty()) {
                    seller = v.sellerName;
                    break;
                }
        // The sellers fill a single candidate: the product seller is considered only when neither
        // a package nor a certificate names one.
        candidates.push_back(seller ? seller : g.productSellerName);
    }
    candidates.push_back(g.checkoutStaffName);
    for (const auto& line : h.services)
        if (!line.assignments.empty()) {
            candidates.push_back(line.assignments.front().staff.name);
            break;
        }
    for (const auto& c : candidates)
        if (c && !c->empty())
            return rcptQ(*c);
    return {};
}

// Prefers the stored percent and otherwise works it back from the amounts. With a subtotal of
// 80.00, products 10.00, tax 8.00, no prepaid lines and package tax 2.00, the base is 100.00, so a
// cash discount of 4.00 gives 4 percent.
std::optional<double> rcptCashDiscountRatePercent(const HydratedTicket& h) {
    const auto& t = h.ticket;
    if (t.cashDiscountRatePercent)
        return t.cashDiscountRatePercent;
    // A surcharge and a cash discount exclude each other; a surcharged ticket has no discount rate.
    if (t.surcharge.isPositive())
        return std::nullopt;
    if (const Money cashDiscount = t.cashDiscount; cashDiscount.isPositive()) {
        const Money base = t.subtotal + t.productsSubtotal.value_or(Money()) + t.tax +
                           taxablePrepaidSubtotal(h) + t.packageTax.value_or(Money());
        // Guards the division. A discount over an empty base reports a rate of 0 rather than none.
        if (!base.isPositive())
            return 0.0;
        return static_cast<double>(cashDiscount.cents()) / static_cast<double>(base.cents()) * 100;
    }
    return std::nullopt;
}

// Adds the payments up per method key, takes off what reopening gave back, and derives the change.
// It needs data.total. For a 42.00 total paid with a 50.00 note, the cash entry shows 50.00 with
// 42.00 applied, and the change is 8.00.
void rcptPayments(const HydratedTicket& h, ReceiptLanguage language, receipt::ReceiptData& data) {
    struct Sums {
        std::string key;
        Money tendered{};
        Money applied{};
    };
    std::vector<Sums> sums;
    std::vector<std::int64_t> egiftDeductionIds;
    for (const auto& p : h.payments) {
        const Money amount = p.amount;
        // Payments of zero or less are left out of the sums, and their e-gift deductions out of
        // the printed references.
        if (!amount.isPositive())
            continue;
        std::optional<QString> packageType;
        if (p.customerPackageId)
            if (const auto it = h.packageTypeByCardId.find(*p.customerPackageId); it != h.packageTypeByCardId.end())
                packageType = rcptQ(it->second);
        // The package type takes part in the key, so a payment from a customer package can be
        // grouped by its kind of card and not just by its method.
        const std::string key = receipt::receiptMethodKey(rcptQ(p.method), packageType).toStdString();
        auto it = std::find_if(sums.begin(), sums.end(), [&](const Sums& s) { return s.key == key; });
        if (it == sums.end())
            it = sums.insert(sums.end(), Sums{key});
        // What a payment covers is its amount plus its adjustment. When no tendered amount was
        // recorded, the payment counts as tendered exactly, so it adds no change.
        const Money applied = amount + p.adjustment;
        it->tendered += p.tenderedAmount ? (*p.tenderedAmount) : applied;
        it->applied += applied;
        if (p.method == "egift_card" && p.egiftDeductionId)
            egiftDeductionIds.push_back(*p.egiftDeductionId);
    }
    // Collects the references of those e-gift legs whose deduction belongs to a counted payment,
    // each one once, to be appended to the e-gift label.
    QStringList egiftRefs;
    for (const auto& leg : h.egift)
        if (std::find(egiftDeductionIds.begin(), egiftDeductionIds.end(), leg.deductionId) != egiftDeductionIds.end() &&
            !egiftRefs.contains(rcptQ(leg.maskedRef)))
            egiftRefs.push_back(rcptQ(leg.maskedRef));

    Money net;
    for (const auto& s : sums) {
        // Money returned by reopening the ticket reduces the tendered sum of the same method. Such
        // refunds are not listed as adjustments, so this is where they take effect.
        Money reopened;
        for (const auto& r : h.refunds)
            if (r.refund.kind == "reopen" && r.refund.method == s.key)
                reopened += r.refund.amount;
        const Money left = s.tendered - reopened;
        // Added before the check below, so a method that nets to zero or less prints no entry but
        // still counts towards the change.
        net += left;
        if (!left.isPositive())
            continue;
        TextPair label = receipt::receiptPaymentLabel(rcptQ(s.key), language);
        if (s.key == "egift_card" && !egiftRefs.isEmpty())
            label = rcptWithSuffix(label, egiftRefs.join(QStringLiteral(", ")));
        receipt::ReceiptPayment payment;
        payment.label = label.first;
        payment.labelSecondary = label.second;
        payment.amount = left;
        // The applied amount appears only for cash handed over beyond what was applied, the case
        // in which tendered and applied differ for the customer.
        if (s.key == "cash" && left > s.applied)
            payment.appliedAmount = s.applied;
        data.payments.push_back(std::move(payment));
    }
    // Never negative: a ticket paid short shows zero change.
    data.change = max(net - data.total, Money::zero());
}

// Lists refunds first, then exchanges, each with its items, and works out the net total. It reads
// data.total, and it converts the payments and refunds into plain rows for the method breakdown.
void rcptAdjustments(const HydratedTicket& h, ReceiptLanguage language, receipt::ReceiptData& data) {
    std::vector<receipt::BreakdownPayment> payments;
    for (const auto& p : h.payments) {
        std::optional<QString> packageType;
        if (p.customerPackageId)
            if (const auto it = h.packageTypeByCardId.find(*p.customerPackageId); it != h.packageTypeByCardId.end())
                packageType = rcptQ(it->second);
        payments.push_back({p.id, p.paidAt.storedSeconds(), p.amount, p.adjustment,
                            rcptQ(p.method), packageType});
    }
    // Holds every refund in the same order as h.refunds, reopen ones included, because the loop
    // below reads it by the same index and the breakdown receives the whole list.
    std::vector<receipt::AssignmentRefund> refunds;
    for (const auto& r : h.refunds)
        refunds.push_back({r.refund.amount, r.refund.createdAt.storedSeconds(), r.refund.id});

    for (std::size_t i = 0; i < h.refunds.size(); ++i) {
        const auto& r = h.refunds[i];
        const Money refunded = refunds[i].amount;
        // Already taken off the payments in rcptPayments; listing it here too would subtract the
        // money twice.
        if (r.refund.kind == "reopen")
            continue;
        receipt::ReceiptAdjustment adj;
        adj.kind = receipt::ReceiptAdjustmentKind::refund;
        adj.dateText = rcptDate(r.refund.createdAt);
        adj.amount = -refunded;
        if (r.refund.kind == "gift_card")
            adj.items = {QStringLiteral("Gift card")};
        else if (r.refund.kind == "voucher")
            adj.items = {QStringLiteral("Gift Certificate")};
        else
            for (const auto& line : r.lines)
                adj.items.push_back(rcptQ(line.name));
        adj.methods = receipt::refundMethodBreakdown(payments, refunds, r.refund.id, language);
        // Marks a refund of a bare amount, with no lines to name.
        adj.amountOnly = r.refund.kind == "amount" && r.lines.empty();
        data.adjustments.push_back(std::move(adj));
        data.totalRefunded += refunded;
    }
    for (const auto& e : h.exchanges) {
        receipt::ReceiptAdjustment adj;
        adj.kind = receipt::ReceiptAdjustmentKind::exchange;
        adj.dateText = rcptDate(e.exchange.createdAt);
        // Keeps the sign of the stored net amount. Exchanges don't add to the refunded total, so
        // they don't lower the net total either.
        adj.amount = e.exchange.netAmount;
        for (const auto& line : e.lines) {
            // Each line goes into the full list, whatever its direction; the split lists take only
            // "return" and "add".
            adj.items.push_back(rcptQ(line.name));
            if (line.direction == "return")
                adj.returnedItems.push_back(rcptQ(line.name));
            else if (line.direction == "add")
                adj.addedItems.push_back(rcptQ(line.name));
        }
        data.adjustments.push_back(std::move(adj));
    }
    // Set as soon as there is any adjustment. A total of 80.00 with 15.00 refunded gives 65.00.
    if (!data.adjustments.empty())
        data.netTotal = data.total - data.totalRefunded;
}

receipt::ReceiptBalanceLine rcptBalanceLine(const TextPair& label, const TextPair& detail, const QString& value) {
    receipt::ReceiptBalanceLine line;
    line.label = label.first;
    line.labelSecondary = label.second;
    line.detail = detail.first;
    line.detailSecondary = detail.second;
    line.value = value;
    return line;
}

// Sessions print as left over total, such as 3/10; the other two kinds print money. Missing values
// fall back to zero or an empty name instead of dropping the line.
receipt::ReceiptBalanceLine rcptCardBalanceLine(const CardBalanceLine& b, ReceiptLanguage language) {
    switch (b.kind) {
    case CardBalanceKind::giftCard:
        return rcptBalanceLine(rcptPair(language, "Gift Card Balance", "禮品卡餘額"),
                               rcptGiftCardNumberDetail(rcptQ(b.code.value_or(std::string())), language),
                               rcptMoneyText(b.value.value_or(Money())));
    case CardBalanceKind::sessions:
        return rcptBalanceLine(rcptPair(language, "Sessions Left", "剩餘次數"),
                               {rcptQ(b.packageName.value_or(std::string())), std::nullopt},
                               QString::number(b.sessionsLeft.value_or(0)) + QLatin1Char('/') +
                                   QString::number(b.sessionsTotal.value_or(0)));
    // The value kind leaves the switch for the shared return below, which also ends the function
    // for any kind without its own case.
    case CardBalanceKind::value:
        break;
    }
    return rcptBalanceLine(rcptPair(language, "Package Balance", "套餐餘額"),
                           {rcptQ(b.packageName.value_or(std::string())), std::nullopt},
                           rcptMoneyText(b.value.value_or(Money())));
}

// The reference arrives already masked, so it is printed as it is. The caller passes only legs
// with a known balance, so the fallback of zero isn't used there.
receipt::ReceiptBalanceLine rcptEgiftBalanceLine(const TicketEgiftLeg& leg, ReceiptLanguage language) {
    const TextPair number = rcptPair(language, "Card Number", "卡號");
    const QString ref = rcptQ(leg.maskedRef);
    TextPair detail{number.first + QStringLiteral(": ") + ref, std::nullopt};
    if (number.second)
        detail.second = *number.second + QStringLiteral(": ") + ref;
    return rcptBalanceLine(rcptPair(language, "E-Gift Balance", "電子禮品卡餘額"), detail,
                           utils::formatCents(leg.balanceAfterCents.value_or(0)));
}

receipt::ReceiptBalanceLine rcptEgiftReturnLine(const TicketEgiftLeg& leg, const TicketEgiftReturn& ret,
                                                ReceiptLanguage language) {
    const TextPair status = receipt::receiptEgiftReturnStatusLabel(language, rcptQ(ret.status));
    const QString ref = QStringLiteral(" (") + rcptQ(leg.maskedRef) + QLatin1Char(')');
    TextPair detail{status.first + ref, std::nullopt};
    if (status.second)
        detail.second = *status.second + ref;
    return rcptBalanceLine(rcptPair(language, "E-Gift Return", "電子禮品卡退回"), detail,
                           utils::formatCents(ret.amountCents));
}

// An absent id and an id without a staff row both give none, which lets the cashier choice move on
// to the next candidate.
std::optional<std::string> rcptStaffName(db::AppDatabase& db, std::optional<std::int64_t> staffId) {
    if (!staffId)
        return std::nullopt;
    const auto row = db.staff().selectOne(db::Where("id = ?", {*staffId}));
    if (!row)
        return std::nullopt;
    return row->name;
}

} // namespace

// App settings are loaded first and the store settings are written over them, so for shared keys
// the store's value wins. Reversing the two steps would let old app settings override the store.
ReceiptSettingsMap receiptSettingsMap(db::AppDatabase& db) {
    ReceiptSettingsMap map;
    for (const auto& row : db.appSettings().selectAll())
        map[row.key] = row.value;
    const auto store = StoreSettingsRepository(db).read();
    map["store_name"] = store.storeName;
    map["store_address"] = store.storeAddress;
    map["store_phone"] = store.storePhone;
    map["store_email"] = store.storeEmail;
    map["receipt_language"] = store.receiptLanguage;
    // A store rate of 0 leaves the app setting (if any) in place: the receipt then prints no percent
    // for it unless the ticket stored one.
    if (store.taxRate != 0)
        map["tax_rate"] = rcptRateText(store.taxRate);
    // Unlike the general tax rate, these two are overwritten even when the store rate is 0, so a
    // ticket without its own percent then gets 0 rather than none.
    map["service_tax_rate"] = rcptRateText(store.serviceTaxRate);
    map["product_tax_rate"] = rcptRateText(store.productTaxRate);
    if (store.surchargeRate != 0)
        map["surcharge_rate"] = rcptRateText(store.surchargeRate);
    map["tip_base_includes_tax"] = store.tipBaseIncludesTax ? "true" : "false";
    map["suggested_tip_percents"] = store.suggestedTipPercents;
    return map;
}

// Returns slips for the card sales that still stand, oldest id first. The count covers all
// standing sales, while the slips may be narrowed to the one transaction asked for.
ReceiptCardSlipList receiptCardSlipsForTicket(db::AppDatabase& db, std::int64_t ticketId,
                                              std::optional<std::int64_t> cardTransactionId) {
    ReceiptCardSlipList out;
    const auto sales =
        db.cardTransactions().select(db::Where("ticket_id = ? AND trans_type = 'sale'", {ticketId}), "ORDER BY id");
    if (sales.empty())
        return out;
    std::vector<std::string> orders;
    // Reversals are looked up by order number, so a sale without one can't be matched and is
    // treated as standing.
    for (const auto& s : sales)
        if (!s.merchantOrderNo.empty())
            orders.push_back(s.merchantOrderNo);
    const auto reversals = sales::reversalsBySale(db, orders);
    for (const auto& s : sales) {
        if (const auto it = reversals.find(s.merchantOrderNo); it != reversals.end() && !s.merchantOrderNo.empty()) {
            const auto& r = it->second;
            // Leaves out a sale that was voided or reversed in full. A 50.00 sale with 20.00
            // refunded still gets a slip, at its original 50.00.
            if (r.amount.isPositive() && (r.kind == "void" || r.amount >= s.amount))
                continue;
        }
        // Counted before the filter below, so toReceiptData can tell a ticket with a single card
        // sale from one slip picked out of several.
        ++out.totalQualifyingCount;
        if (cardTransactionId && s.id != *cardTransactionId)
            continue;
        receipt::ReceiptCardSlip slip;
        slip.cardBrand = s.cardBrand ? rcptQ(*s.cardBrand) : QStringLiteral("Card");
        slip.cardLast4 = rcptQ(s.cardLast4.value_or(std::string()));
        slip.authCode = rcptQ(s.authCode.value_or(std::string()));
        slip.amount = s.amount;
        // Provisional: toReceiptData decides the tip for each slip once it knows how many sales
        // qualify.
        slip.tipAmount = std::nullopt;
        slip.showTipSection = true;
        out.slips.push_back(std::move(slip));
    }
    return out;
}

// Builds the printable data from the hydrated ticket and the gathered inputs without touching the
// database, so whatever needs a query must be added to gatherReceiptInputs first.
receipt::ReceiptData toReceiptData(const HydratedTicket& h, const ReceiptGathered& g) {
    const auto& t = h.ticket;
    const auto& s = g.settings;
    const ReceiptLanguage language = g.language;
    receipt::ReceiptData data;

    data.storeName = rcptQ(rcptSetting(s, "store_name").value_or(std::string()));
    data.storeAddress = rcptQ(rcptSetting(s, "store_address").value_or(std::string()));
    data.storePhone = rcptQ(rcptSetting(s, "store_phone").value_or(std::string()));
    if (g.logoPath)
        data.logoPath = *g.logoPath;
    // A ticket without an order number is labelled with its id.
    data.orderLabel = QLatin1Char('#') + QString::number(t.orderNumber.value_or(t.id));
    data.dateText = rcptDateTime(t.createdAt);
    data.cashierName = rcptCashierName(h, g);
    data.customerName = h.customers.empty() ? QString() : rcptQ(h.customers.front().name);

    // Fixes the printed order: services, products, gift cards, packages, certificates. Each part
    // is a copy, since the elements of a braced list are const, and that copy is what allows its
    // items to be moved out.
    for (auto part : {rcptServiceItems(h, language, g.ownerGuestIndexes), rcptProductItems(h, language),
                      rcptGiftCardItems(h, language), rcptPackageItems(h, language), rcptVoucherItems(h, language)})
        for (auto& item : part)
            data.items.push_back(std::move(item));

    const EffectiveTotals effective = currentEffectiveTotals(h);
    data.subtotal = finishedOrderSubtotal(h);
    if (const Money discount = t.discountAmount.value_or(Money()); discount.isPositive())
        data.discount = discount;
    data.taxRatePercent = rcptRatePercent(t.taxRatePercent, s, "tax_rate");
    data.serviceTaxRatePercent = rcptRatePercent(t.serviceTaxRatePercent, s, "service_tax_rate");
    data.productTaxRatePercent = rcptRatePercent(t.productTaxRatePercent, s, "product_tax_rate");
    data.surchargeRatePercent = rcptRatePercent(t.surchargeRatePercent, s, "surcharge_rate");
    data.cashDiscountRatePercent = rcptCashDiscountRatePercent(h);
    data.tax = effective.tax;
    // The split into service and product tax is given only when every line carries its own tax. A
    // single line without one would make the split incomplete, so then just the combined tax is
    // set. An empty list passes the test.
    const bool everyLineTaxed =
        std::all_of(h.services.begin(), h.services.end(),
                    [](const auto& l) { return l.ticketService.tax.has_value(); }) &&
        std::all_of(h.products.begin(), h.products.end(), [](const auto& l) { return l.tax.has_value(); });
    if (everyLineTaxed) {
        data.serviceTax = effective.serviceTax;
        data.productTax = effective.productTax;
    }
    data.packageTax = t.packageTax.value_or(Money());
    if (const Money surcharge = effective.surcharge; surcharge.isPositive())
        data.surcharge = surcharge;
    if (const Money cashDiscount = effective.cashDiscount; cashDiscount.isPositive())
        data.cashDiscount = cashDiscount;
    data.tip = t.tip;
    // The base for suggested tips starts from the service subtotal. If the setting includes tax, a
    // subtotal of 60.00 with service tax 5.00 gives 65.00. Without a tax split, the ticket's whole
    // tax is added, provided there are services.
    data.tipBase = t.subtotal;
    if (rcptSetting(s, "tip_base_includes_tax") == std::optional<std::string>("true")) {
        if (data.serviceTax)
            data.tipBase += *data.serviceTax;
        else if (!h.services.empty())
            data.tipBase += t.tax;
    }
    data.total = effective.total;

    // Both calls read data.total, set just above, for the change and the net total.
    rcptPayments(h, language, data);
    rcptAdjustments(h, language, data);
    data.remainingRefundable = g.remainingRefundable;
    data.pointsEarned = t.pointsEarned ? std::optional<int>(static_cast<int>(*t.pointsEarned)) : std::nullopt;
    data.pointsRedeemed = t.pointsRedeemed ? std::optional<int>(static_cast<int>(*t.pointsRedeemed)) : std::nullopt;

    // Only a ticket paid by one standing card sale gets the suggested-tip section: with several, the
    // tip could not be told apart per card.
    const auto& slips = g.cardSlips.slips;
    if (g.cardSlips.totalQualifyingCount == 1 && slips.size() == 1) {
        data.cardSlips.push_back(
            slips.front().copyWith(data.tip.isPositive() ? std::optional<Money>(data.tip) : std::optional<Money>()));
    } else {
        for (const auto& slip : slips)
            data.cardSlips.push_back(slip.copyWith(std::nullopt, false));
    }

    data.suggestedTipPercents =
        utils::parseSuggestedTipPercents(rcptQ(rcptSetting(s, "suggested_tip_percents").value_or(std::string())));
    // The exemption is not shown while the ticket is still waiting, in service or ready.
    data.taxExempt =
        t.taxExempt.value_or(false) && t.status != "waiting" && t.status != "in_service" && t.status != "ready";

    // Adds a line per card sold with a promo bonus, giving the bonus and the resulting card value:
    // 50.00 bought with a 10.00 bonus shows a value of 60.00. Cards without a bonus get no line.
    for (const auto& line : h.giftCards) {
        const auto it = h.giftCardPromoByCode.find(line.code);
        const Money bonus = it == h.giftCardPromoByCode.end() ? Money::zero() : it->second;
        if (!bonus.isPositive())
            continue;
        const TextPair label = rcptPair(language, "Promo Bonus", "促銷贈送");
        const TextPair value = rcptPair(language, "Card Value", "卡面金額");
        data.giftCardBonusLines.push_back(
            {bonus, line.amount + bonus, label.first, label.second, value.first, value.second});
    }

    for (const auto& b : h.cardBalances)
        data.balanceLines.push_back(rcptCardBalanceLine(b, language));
    // A consumed leg without a recorded balance is skipped, as printing it would show a zero
    // balance that nobody reported.
    for (const auto& leg : h.egift)
        if (leg.status == "consumed" && leg.balanceAfterCents)
            data.balanceLines.push_back(rcptEgiftBalanceLine(leg, language));
    for (const auto& leg : h.egift) {
        if (leg.status != "consumed")
            continue;
        // Returns whose source is "release" are left out; the others each get a line with their
        // status and amount.
        for (const auto& ret : leg.returns)
            if (ret.source != "release")
                data.egiftReturnLines.push_back(rcptEgiftReturnLine(leg, ret, language));
    }

    // Tests for presence, not size: a kept deposit of zero would still be passed on.
    if (g.keptDepositCents) {
        const TextPair label = rcptPair(language, "Deposit kept", "保留定金");
        data.depositKept =
            receipt::ReceiptDepositKept{Money::fromCents(*g.keptDepositCents), label.first, label.second};
    }
    return data;
}

// Does the queries that toReceiptData relies on. The settings come first because the logo path and
// the language are read from them.
ReceiptGathered gatherReceiptInputs(db::AppDatabase& db, const HydratedTicket& h,
                                    std::optional<std::int64_t> cardTransactionId) {
    const auto& t = h.ticket;
    ReceiptGathered g;
    g.settings = receiptSettingsMap(db);
    g.logoPath = receiptLogoPath(db, rcptSetting(g.settings, "store_logo_path"));
    const auto stored = rcptSetting(g.settings, "receipt_language").value_or(std::string());
    // Any other stored value, including a missing one, falls back to English.
    g.language = stored == "zh" ? ReceiptLanguage::zh : stored == "both" ? ReceiptLanguage::both : ReceiptLanguage::en;
    g.checkoutStaffName = rcptStaffName(db, t.checkoutStaffId);
    // Looked up only for tickets without services, the one case in which rcptCashierName considers
    // it. The first product with a seller id decides, even if no staff row is found for it.
    if (h.services.empty())
        for (const auto& p : h.products)
            if (p.sellerStaffId) {
                g.productSellerName = rcptStaffName(db, p.sellerStaffId);
                break;
            }
    g.cardSlips = receiptCardSlipsForTicket(db, t.id, cardTransactionId);
    // The remaining refundable amount is gathered only if some refund is of another kind than
    // these four; a ticket that was merely reopened, for example, leaves it unset.
    const bool lineRefund = std::any_of(h.refunds.begin(), h.refunds.end(), [](const RefundWithLines& r) {
        const auto& k = r.refund.kind;
        return k != "reopen" && k != "package" && k != "gift_card" && k != "voucher";
    });
    if (lineRefund)
        g.remainingRefundable = refundRemainderOf(h);
    // One entry per service line, in line order and with repeats; a line without a customer
    // contributes an empty one.
    std::vector<std::optional<std::int64_t>> owners;
    for (const auto& line : h.services)
        owners.push_back(line.ticketService.customerId);
    g.ownerGuestIndexes = lineOwnerGuestIndexes(db, t, owners);
    // The loader takes a list of tickets and returns a map, so a missing entry means no kept
    // deposit is known for this one.
    const auto kept = loadDepositKeptCents(db, {t.id});
    if (const auto it = kept.find(t.id); it != kept.end())
        g.keptDepositCents = it->second;
    return g;
}

// Gives none when the ticket doesn't exist. The strings use the same gathered language as the
// data, so fixed labels and item names agree.
std::optional<QByteArray> ticketReceiptBytes(db::AppDatabase& db, std::int64_t ticketId, receipt::ReceiptCopyKind copy,
                                             std::optional<std::int64_t> cardTransactionId) {
    const auto ticket = db.tickets().selectOne(db::Where("id = ?", {ticketId}));
    if (!ticket)
        return std::nullopt;
    const HydratedTicket h = hydrateTicket(db, *ticket);
    const ReceiptGathered g = gatherReceiptInputs(db, h, cardTransactionId);
    const auto data = toReceiptData(h, g);
    const auto ops = receipt::ReceiptBuilder::build(data, receipt::ReceiptStrings::forLanguage(g.language), copy);
    return receipt::ReceiptEncoder::encode(ops);
}

} // namespace glimmerpad::network
