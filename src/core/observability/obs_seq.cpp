/*
 * Hands out rising numbers from memory while the preferences hold an upper bound stored ahead of
 * use. A start resumes just above that bound, so the unused rest of a block is skipped.
 */
#include "core/observability/obs_seq.h"

#include "core/device/device_preferences.h"

#include <charconv>
#include <optional>

namespace glimmerpad::obs {

namespace {
constexpr const char* kKey = "obs_seq_high";

std::int64_t storedHigh(device::DevicePreferences& prefs) {
    try {
        const auto text = prefs.get(kKey);
        if (!text)
            return 0;
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be one positive number; "12x" counts as nothing stored.
        return ec == std::errc() && end == text->data() + text->size() && value > 0 ? value : 0;
    } catch (...) {
        return 0;
    }
}
} // namespace

std::shared_ptr<ObsSeq> ObsSeq::load(device::DevicePreferences& prefs) {
    const std::int64_t h = storedHigh(prefs);
    std::shared_ptr<ObsSeq> seq(new ObsSeq(prefs, h + 1, h + kBlock));
    seq->store(h + kBlock);
    return seq;
}

std::int64_t ObsSeq::next() {
    std::int64_t value = 0;
    std::optional<std::int64_t> raise;
    {
        std::lock_guard lock(mutex_);
        value = next_++;
        // With 3000 stored, load starts at 3001 and stores 4000; handing out 3499 makes next_
        // 3500, which leaves 500 and raises the end to 5000.
        if (high_ - next_ <= kBlock / 2) {
            high_ += kBlock;
            raise = high_;
        }
    }
    if (raise)
        store(*raise);
    return value;
}

void ObsSeq::store(std::int64_t high) {
    try {
        prefs_.set(kKey, std::to_string(high));
    } catch (...) {
        // The numbers stay unique within this run; only the next start may reuse some.
    }
}

} // namespace glimmerpad::obs
