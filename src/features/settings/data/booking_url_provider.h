#pragma once

// The full address of the store's online booking page: the primary's booking slug on the booking
// page host (the app setting "booking_page_base_url", else this build's host). Read once and kept
// until invalidated; it never fails (a failure is filed and gives none).

#include "features/settings/data/store_settings_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::settings {

// This build's booking page host (an HTTPS origin); empty when the build names none.
std::string defaultBookingPageHost();

class BookingUrlProvider {
public:
    struct Deps {
        std::function<std::shared_ptr<network::ApiClient>()> client;
        std::function<void(obs::ObsEventDraft)> report;
        std::string defaultHost = defaultBookingPageHost();
    };
    explicit BookingUrlProvider(Deps deps) : deps_(std::move(deps)) {}
    ~BookingUrlProvider() { *alive_ = false; }

    // None when the store has no booking page yet, or when it could not be read.
    QCoro::Task<std::optional<std::string>> read();
    void invalidate();

private:
    static QCoro::Task<> runRead(BookingUrlProvider* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                 SharedOutcome outcome);
    static QCoro::Task<std::optional<std::string>> fetch(Deps deps);

    Deps deps_;
    std::optional<std::optional<std::string>> cached_;
    std::optional<SharedOutcome> reading_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
