/*
 * Groups sale lines by service, product or category id, folds refund and exchange lines into the
 * same groups and turns each group into a report row. The three calculations share one path: sale
 * lines first, so that their names win, then adjustments, then the rows, sorted by revenue. During
 * these passes OrderedKeys holds each group's unrounded sums, and money is rounded only when a row
 * is built. Nothing is kept between calls.
 */
#include "core/reports/sales_detail_calc.h"

#include <algorithm>

namespace glimmerpad::reports {

namespace {

// Keys in the order first met, with their accumulated state.
template <class State> struct OrderedKeys {
    std::vector<std::int64_t> order;
    std::map<std::int64_t, State> state;
    // Adds an empty state when the key is first met. The separate order vector is needed because
    // the map iterates by id, which would make the later stable sort break ties by id. References
    // stay valid while further keys are added, as std::map does not move its nodes.
    State& at(std::int64_t key) {
        auto [it, fresh] = state.try_emplace(key);
        if (fresh)
            order.push_back(key);
        return it->second;
    }
};

// A group with more refunds than sales gets a negative share and lifts the others: revenues of 120
// and −20 total 100 and give 1.2 and −0.2. A total of zero or less gives 0 for each row.
double salesShare(FineMoney part, FineMoney whole) {
    return whole.isPositive() ? double(part.micros()) / double(whole.micros()) : 0.0;
}

template <class Row> void sortByRevenue(std::vector<Row>& rows) {
    // Compares the rounded revenue, so amounts that differ only below a cent may tie and keep the
    // order in which their keys were first met.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.revenue > b.revenue; });
}

} // namespace

std::vector<ServiceSalesRow> computeServiceSales(const std::vector<ServiceSaleLine>& lines,
                                                 const std::vector<LineAdjustment>& adjustments) {
    struct S {
        std::int64_t count = 0;
        FineMoney revenue;
        std::optional<std::string> name;
        bool adjusted = false;
    };
    OrderedKeys<S> keys;
    for (const auto& l : lines) {
        S& s = keys.at(l.serviceId);
        ++s.count;
        s.revenue += l.price;
        s.name = l.name;
    }
    for (const auto& a : adjustments) {
        if (a.lineType != "service" || !a.serviceId)
            continue;
        S& s = keys.at(*a.serviceId);
        // The amount carries its own sign: a 50.00 sale and a refund_line of −20.00 leave 30.00.
        // The count stays that of the sale lines.
        s.revenue += a.amount;
        // A service with refunds but no sale in the period has no sale line to name it.
        if (!s.name)
            s.name = a.name;
        s.adjusted = true;
    }
    // Shares need the final total, so rows are built in a second pass, after the adjustments are
    // in.
    FineMoney total;
    for (const auto& k : keys.order)
        total += keys.state[k].revenue;
    std::vector<ServiceSalesRow> rows;
    for (const auto& k : keys.order) {
        const S& s = keys.state[k];
        rows.push_back({k, s.name.value_or(""), s.count, s.revenue.toMoney(), salesShare(s.revenue, total), s.adjusted});
    }
    sortByRevenue(rows);
    return rows;
}

std::vector<ProductSalesRow> computeProductSales(const std::vector<ProductSaleLine>& lines,
                                                 const std::vector<LineAdjustment>& adjustments,
                                                 const std::map<std::int64_t, std::optional<FineMoney>>& unitCostByProduct) {
    // The state never leaves unknown, so a single line or adjustment without a unit cost hides the
    // cost and margin of the whole product.
    enum class Cost { unset, known, unknown };
    struct P {
        std::int64_t qty = 0;
        FineMoney revenue, cost;
        Cost costState = Cost::unset;
        std::optional<std::string> name;
        bool adjusted = false;
    };
    OrderedKeys<P> keys;
    for (const auto& l : lines) {
        P& p = keys.at(l.productId);
        p.qty += l.quantity;
        p.revenue += l.unitPrice.times(l.quantity);
        p.name = l.name;
        if (!l.unitCost) {
            p.costState = Cost::unknown;
        } else {
            if (p.costState == Cost::unset)
                p.costState = Cost::known;
            p.cost += l.unitCost->times(l.quantity);
        }
    }
    for (const auto& a : adjustments) {
        if (a.lineType != "product" || !a.productId)
            continue;
        P& p = keys.at(*a.productId);
        p.revenue += a.amount;
        if (!p.name)
            p.name = a.name;
        p.adjusted = true;
        // The kind decides the sign of the cost change. Three sold at a cost of 4.00 and one
        // refunded leave 12.00 − 4.00 = 8.00, while the quantity stays 3, because only an
        // exchange_add changes it.
        const bool added = a.kind == "exchange_add";
        if (added)
            p.qty += a.quantity;
        const auto cost = unitCostByProduct.find(*a.productId);
        // A product absent from the map and one listed without a cost are treated alike. Revenue
        // and quantity are already updated, so leaving here skips only the cost.
        if (cost == unitCostByProduct.end() || !cost->second) {
            p.costState = Cost::unknown;
            continue;
        }
        if (p.costState == Cost::unset)
            p.costState = Cost::known;
        const FineMoney change = cost->second->times(a.quantity);
        p.cost += added ? change : -change;
    }
    std::vector<ProductSalesRow> rows;
    for (const auto& k : keys.order) {
        const P& p = keys.state[k];
        ProductSalesRow row;
        row.productId = k;
        row.name = p.name.value_or("");
        row.qtySold = p.qty;
        row.revenue = p.revenue.toMoney();
        if (p.costState == Cost::known) {
            row.cost = p.cost.toMoney();
            // Taken from the two rounded figures so that the row adds up: 30.00 less 8.00 gives
            // 22.00 and a rate of about 0.733. With zero revenue the rate stays unset.
            row.margin = row.revenue - *row.cost;
            if (!row.revenue.isZero())
                row.marginRate = double(row.margin->cents()) / double(row.revenue.cents());
        }
        row.inclAdjustments = p.adjusted;
        rows.push_back(std::move(row));
    }
    sortByRevenue(rows);
    return rows;
}

std::vector<CategorySalesRow> computeCategorySales(const std::vector<ServiceSaleLine>& services,
                                                   const std::vector<ProductSaleLine>& products,
                                                   const std::vector<LineAdjustment>& adjustments) {
    struct C {
        std::int64_t items = 0;
        FineMoney revenue;
        std::optional<std::string> name, type;
        bool adjusted = false;
    };
    OrderedKeys<C> keys;
    for (const auto& l : services) {
        C& c = keys.at(l.categoryId);
        ++c.items;
        c.revenue += l.price;
        c.name = l.categoryName;
        c.type = "service";
    }
    for (const auto& l : products) {
        C& c = keys.at(l.categoryId);
        c.items += l.quantity;
        c.revenue += l.unitPrice.times(l.quantity);
        c.name = l.categoryName;
        c.type = "product";
    }
    for (const auto& a : adjustments) {
        if (!a.categoryId)
            continue;
        C& c = keys.at(*a.categoryId);
        c.revenue += a.amount;
        // An adjustment carries no category name, so a category without sales in the period
        // appears as its id, such as "#7".
        if (!c.name)
            c.name = "#" + std::to_string(*a.categoryId);
        if (!c.type)
            c.type = a.lineType;
        c.adjusted = true;
        if (a.kind == "exchange_add")
            c.items += a.quantity;
    }
    FineMoney total;
    for (const auto& k : keys.order)
        total += keys.state[k].revenue;
    std::vector<CategorySalesRow> rows;
    for (const auto& k : keys.order) {
        const C& c = keys.state[k];
        rows.push_back({k, c.name.value_or(""), c.type.value_or(""), c.items, c.revenue.toMoney(),
                        salesShare(c.revenue, total), c.adjusted});
    }
    sortByRevenue(rows);
    return rows;
}

} // namespace glimmerpad::reports
