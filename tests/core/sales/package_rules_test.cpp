#include "core/sales/package_rules.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

TEST(CertificateShape, IsOneSessionOfOneService) {
    struct Case {
        std::optional<std::int64_t> service, sessions;
        const char* type;
        bool shaped;
    };
    const Case cases[] = {
        {7, 1, "sessions", true},   {7, 0, "sessions", false},        {7, 2, "sessions", false},
        {7, std::nullopt, "sessions", false}, {std::nullopt, 1, "sessions", false}, {7, 1, "value", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(network::hasCertificateShape(c.service, c.sessions, c.type), c.shaped)
            << c.type << " sessions " << c.sessions.value_or(-1) << " service " << c.service.value_or(-1);
}
