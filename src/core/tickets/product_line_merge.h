#pragma once

// A ticket keeps one product line per product, seller and price: a product added again at the same
// price for the same seller raises the quantity of the line it already has. The checkout quote folds
// its cart rows the same way, so that it prices products exactly as the ticket will store them.

#include "core/database/tables/ticket_products_table.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::network {

struct ProductLineCandidate {
    std::int64_t id = 0;
    bool mergeable = true; // checkout has stamped neither tax nor commission on it yet
    Money price;
    std::int64_t productId = 0;
    std::optional<std::int64_t> sellerStaffId;
};

ProductLineCandidate productLineCandidate(const db::TicketProduct& line);

// Same product, same seller (both none, or the same id) and the same price.
bool sameProductLineKey(std::int64_t productA, std::optional<std::int64_t> sellerA, Money priceA,
                        std::int64_t productB, std::optional<std::int64_t> sellerB, Money priceB);

// The mergeable candidate of the same key with the lowest line id, or none.
std::optional<ProductLineCandidate> pickMergeTarget(const std::vector<ProductLineCandidate>& candidates,
                                                    std::int64_t productId, std::optional<std::int64_t> seller,
                                                    Money price);

// One product row of a checkout quote request.
struct QuoteProductRow {
    Money price;
    std::optional<std::int64_t> productId;
    std::int64_t quantity = 0;
    std::optional<std::int64_t> staffId;
    std::optional<std::int64_t> ticketLineId; // the stored line this cart row stands for
};

struct FoldedProductLine {
    std::vector<std::size_t> entries; // positions of the rows folded into this line
    std::optional<std::int64_t> id;   // the stored line, none for a new one
    Money price;
    std::int64_t quantity = 0;
    std::optional<std::int64_t> sellerStaffId;
};

// Folds the quote's rows into the lines they will become: the referenced stored lines (in the order
// of their first row), the rows without product, then the new lines that found no stored line.
// `stored` holds the candidate of each stored line a row references, by line id.
std::vector<FoldedProductLine> foldQuoteProductRows(const std::vector<QuoteProductRow>& rows,
                                                    const std::vector<ProductLineCandidate>& stored);

} // namespace glimmerpad::network
