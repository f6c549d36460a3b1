#pragma once

// A sale of `count` lines for the checkout benchmarks: services and products in turn, each priced a
// cent apart, the services shared among four staff members.

#include "core/models/checkout_models.h"

namespace glimmerpad::bench {

inline models::CheckoutLines checkoutBenchLines(int count) {
    models::CheckoutLines lines;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            models::CheckoutServiceLine s;
            s.key = "cart:" + QString::number(i);
            s.name = "Service " + QString::number(i);
            s.price = Money::fromCents(4000 + i);
            s.serviceId = i + 1;
            s.staffId = i % 4 + 1;
            s.staffName = "Staff " + QString::number(i % 4 + 1);
            s.origin = "svc";
            s.isNew = true;
            lines.services.push_back(s);
        } else {
            models::CheckoutProductLine p;
            p.key = "cart:" + QString::number(i);
            p.name = "Product " + QString::number(i);
            p.price = Money::fromCents(1200 + i);
            p.quantity = 1 + i % 3;
            p.productId = i + 1;
            p.isNew = true;
            lines.products.push_back(p);
        }
    }
    return lines;
}

} // namespace glimmerpad::bench
