/*
 * Folds product rows that share product, seller and price into one line, both for a product added
 * to a ticket and for the rows of a checkout quote. The fold sorts rows into three lists in one
 * pass: rows that name a stored line, rows without a product, and new products grouped by key. A
 * second pass moves each new group onto a referenced line of the same key where pickMergeTarget
 * finds one. Row positions travel along in `entries`, so a caller can trace a folded line back to
 * its rows.
 */
#include "core/tickets/product_line_merge.h"

#include <map>

namespace glimmerpad::network {

namespace {

// A line while it is being built. It carries the product id and the mergeable flag that the second
// pass needs and that productFoldedOf leaves out of the result.
struct ProductFoldLine {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> productId;
    std::optional<std::int64_t> seller;
    Money price;
    std::int64_t quantity = 0;
    bool mergeable = true;
    std::vector<std::size_t> entries;
};

FoldedProductLine productFoldedOf(const ProductFoldLine& line) {
    return {line.entries, line.id, line.price, line.quantity, line.seller};
}

} // namespace

// A line stamped with tax, a commission rate or a commission reversal is marked as not mergeable,
// so later units of the same product get a line of their own and the stamped figures keep matching
// their quantity.
ProductLineCandidate productLineCandidate(const db::TicketProduct& line) {
    return {line.id, !line.tax && !line.commissionRate && !line.commissionReversedAt,
            line.price, line.productId, line.sellerStaffId};
}

bool sameProductLineKey(std::int64_t productA, std::optional<std::int64_t> sellerA, Money priceA,
                        std::int64_t productB, std::optional<std::int64_t> sellerB, Money priceB) {
    return productA == productB && sellerA == sellerB && priceA == priceB;
}

std::optional<ProductLineCandidate> pickMergeTarget(const std::vector<ProductLineCandidate>& candidates,
                                                    std::int64_t productId, std::optional<std::int64_t> seller,
                                                    Money price) {
    std::optional<ProductLineCandidate> best;
    for (const auto& c : candidates) {
        if (!c.mergeable || !sameProductLineKey(c.productId, c.sellerStaffId, c.price, productId, seller, price))
            continue;
        // The lowest id wins whatever the order of the candidates: matching ids 9, 4 and 7 give 4.
        if (!best || c.id < best->id)
            best = c;
    }
    return best;
}

std::vector<FoldedProductLine> foldQuoteProductRows(const std::vector<QuoteProductRow>& rows,
                                                    const std::vector<ProductLineCandidate>& stored) {
    // The map points into `stored`, which stays unchanged for the whole call.
    std::map<std::int64_t, const ProductLineCandidate*> storedById;
    for (const auto& c : stored)
        storedById[c.id] = &c;

    std::vector<ProductFoldLine> referenced; // in the order of their first row
    std::map<std::int64_t, std::size_t> referencedAt;
    std::vector<ProductFoldLine> withoutProduct;
    std::vector<ProductFoldLine> grouped;

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QuoteProductRow& row = rows[i];
        if (row.ticketLineId) {
            const std::int64_t t = *row.ticketLineId;
            // A further row for the same stored line adds its quantity and position; its own
            // product, seller and price are not looked at.
            if (const auto at = referencedAt.find(t); at != referencedAt.end()) {
                referenced[at->second].quantity += row.quantity;
                referenced[at->second].entries.push_back(i);
                continue;
            }
            ProductFoldLine line;
            line.id = t;
            const auto found = storedById.find(t);
            // The stored values win over the row's, so the line is priced as the ticket holds it.
            // The row's own values serve when `stored` has no candidate for the id.
            if (found != storedById.end()) {
                line.productId = found->second->productId;
                line.seller = found->second->sellerStaffId;
                line.price = found->second->price;
            } else {
                line.productId = row.productId;
                line.seller = row.staffId;
                line.price = row.price;
            }
            line.quantity = row.quantity;
            // A line without a product can't be a merge target, and an id missing from `stored`
            // counts as mergeable.
            line.mergeable = line.productId && (found == storedById.end() || found->second->mergeable);
            line.entries = {i};
            // Taken before the push, the size is the index the line is about to get. An index
            // stays valid when the vector grows, where a pointer would not.
            referencedAt[t] = referenced.size();
            referenced.push_back(std::move(line));
        } else if (!row.productId) {
            withoutProduct.push_back({std::nullopt, std::nullopt, row.staffId, row.price, row.quantity, true, {i}});
        } else {
            ProductFoldLine* group = nullptr;
            for (auto& g : grouped)
                if (sameProductLineKey(*g.productId, g.seller, g.price, *row.productId, row.staffId, row.price)) {
                    group = &g;
                    break;
                }
            if (!group) {
                // The group starts with quantity 0 and no entries because the shared lines below
                // add this row. `group` points into the vector and must not be kept past this turn
                // of the loop.
                grouped.push_back({std::nullopt, row.productId, row.staffId, row.price, 0, true, {}});
                group = &grouped.back();
            }
            group->quantity += row.quantity;
            group->entries.push_back(i);
        }
    }

    // Targets are collected after all rows are read, so a new row listed ahead of the row that
    // names the stored line still finds it.
    std::vector<ProductLineCandidate> targets;
    for (const auto& line : referenced)
        if (line.productId)
            targets.push_back({*line.id, line.mergeable, line.price, *line.productId, line.seller});

    std::vector<FoldedProductLine> out;
    std::vector<ProductFoldLine> unmatched;
    for (auto& g : grouped) {
        const auto target = pickMergeTarget(targets, *g.productId, g.seller, g.price);
        if (!target) {
            unmatched.push_back(std::move(g));
            continue;
        }
        auto& line = referenced[referencedAt.at(target->id)];
        line.quantity += g.quantity;
        line.entries.insert(line.entries.end(), g.entries.begin(), g.entries.end());
    }
    for (const auto& line : referenced)
        out.push_back(productFoldedOf(line));
    for (const auto& line : withoutProduct)
        out.push_back(productFoldedOf(line));
    for (const auto& line : unmatched)
        out.push_back(productFoldedOf(line));
    return out;
}

} // namespace glimmerpad::network
