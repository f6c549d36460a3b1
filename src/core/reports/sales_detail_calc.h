#pragma once

// What a period sold by service, product and category, with the refunds and exchanges of the
// period folded in and product margins where costs are known. Pure.

#include "core/reports/fine_money.h"
#include "core/models/report_types.h"
#include "core/reports/revenue_calc.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::reports {

struct ServiceSaleLine {
    std::int64_t serviceId = 0;
    std::string name;
    FineMoney price;
    std::int64_t categoryId = 0;  // 0 when the service is gone
    std::string categoryName;     // "#" and the id when the category is gone
};

struct ProductSaleLine {
    std::int64_t productId = 0;
    std::string name;
    FineMoney unitPrice;
    std::int64_t quantity = 0;
    std::optional<FineMoney> unitCost; // the product's cost price now; none when unknown
    std::int64_t categoryId = 0;
    std::string categoryName;
};

// Adjustments of another line type, or without a service id, are left out.
std::vector<ServiceSalesRow> computeServiceSales(const std::vector<ServiceSaleLine>& lines,
                                                 const std::vector<LineAdjustment>& adjustments);
// A product's cost is known only while every line and adjustment of it had a unit cost.
std::vector<ProductSalesRow> computeProductSales(const std::vector<ProductSaleLine>& lines,
                                                 const std::vector<LineAdjustment>& adjustments,
                                                 const std::map<std::int64_t, std::optional<FineMoney>>& unitCostByProduct);
std::vector<CategorySalesRow> computeCategorySales(const std::vector<ServiceSaleLine>& services,
                                                   const std::vector<ProductSaleLine>& products,
                                                   const std::vector<LineAdjustment>& adjustments);

} // namespace glimmerpad::reports
