/*
 * Converts extra-time segments to and from JSON text and adds them to a service's base minutes to
 * form an appointment block. decodeExtraTimes and computeApptBlock share segmentsOf, so they
 * refuse the same malformed elements, but they treat text that is not JSON differently. Summing
 * happens only in apptBlockFromSegments, which also accepts segments that never were text.
 */
#include "core/models/extra_times.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace glimmerpad::models {

namespace {

using nlohmann::ordered_json;

// The inverse of extraTimeKindName; the two must change together when a kind is added. Matching is
// exact.
ExtraTimeKind kindFromName(const std::string& name) {
    if (name == "blocked")
        return ExtraTimeKind::blocked;
    if (name == "processing")
        return ExtraTimeKind::processing;
    if (name == "extraServicing")
        return ExtraTimeKind::extraServicing;
    throw std::invalid_argument("unknown extra-time kind \"" + name + "\"");
}

// One bad element throws and no partial list is returned.
std::vector<ExtraTimeSegment> segmentsOf(const ordered_json& list) {
    std::vector<ExtraTimeSegment> out;
    for (const auto& item : list) {
        if (!item.is_object())
            throw std::invalid_argument("an extra-time segment is not an object");
        const auto kind = item.find("kind");
        if (kind == item.end() || !kind->is_string())
            throw std::invalid_argument("an extra-time segment has no kind");
        ExtraTimeSegment segment{kindFromName(kind->get<std::string>()), 0};
        const auto minutes = item.find("durationMinutes");
        // A missing or non-numeric duration leaves the segment at 0 minutes instead of refusing
        // it. A fractional one is cut toward zero, so 12.7 becomes 12.
        if (minutes != item.end() && minutes->is_number())
            segment.durationMinutes = minutes->is_number_integer() ? minutes->get<std::int64_t>()
                                                                   : static_cast<std::int64_t>(minutes->get<double>());
        out.push_back(segment);
    }
    return out;
}

} // namespace

const char* extraTimeKindName(ExtraTimeKind kind) {
    switch (kind) {
    case ExtraTimeKind::blocked:
        return "blocked";
    case ExtraTimeKind::processing:
        return "processing";
    case ExtraTimeKind::extraServicing:
        return "extraServicing";
    }
    return "blocked";
}

std::optional<std::string> encodeExtraTimes(const std::vector<ExtraTimeSegment>& segments) {
    if (segments.empty())
        return std::nullopt;
    ordered_json list = ordered_json::array();
    // Each inner pair starts with a string, so the JSON library builds an object from the braces;
    // ordered_json keeps kind ahead of durationMinutes in the text.
    for (const auto& s : segments)
        list.push_back({{"kind", extraTimeKindName(s.kind)}, {"durationMinutes", s.durationMinutes}});
    return list.dump();
}

std::vector<ExtraTimeSegment> decodeExtraTimes(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return {};
    // With exceptions switched off, a parse failure comes back as a discarded value, which the
    // next check turns into no segments.
    const auto parsed = ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    return segmentsOf(parsed);
}

ApptBlock computeApptBlock(std::int64_t baseMinutes, const std::optional<std::string>& extraTimesJson) {
    if (!extraTimesJson || extraTimesJson->empty())
        return ApptBlock{baseMinutes};
    const auto parsed = ordered_json::parse(*extraTimesJson, nullptr, false);
    if (parsed.is_discarded())
        throw std::invalid_argument("the extra times are not JSON");
    // Valid JSON that is not a list, such as null or {}, counts as no extras and leaves just the
    // base minutes.
    if (!parsed.is_array())
        return ApptBlock{baseMinutes};
    return apptBlockFromSegments(baseMinutes, segmentsOf(parsed));
}

// Segments of the same kind add up. Base 45 with blocked 10, processing 15 and blocked 5 gives
// blockedMin 15 and processingMin 15, so totalBlockMin is 75 and strictBlockMin is 60.
ApptBlock apptBlockFromSegments(std::int64_t baseMinutes, const std::vector<ExtraTimeSegment>& segments) {
    ApptBlock block{baseMinutes};
    for (const auto& s : segments) {
        switch (s.kind) {
        case ExtraTimeKind::blocked:
            block.blockedMin += s.durationMinutes;
            break;
        case ExtraTimeKind::processing:
            block.processingMin += s.durationMinutes;
            break;
        case ExtraTimeKind::extraServicing:
            block.extraServicingMin += s.durationMinutes;
            break;
        }
    }
    return block;
}

// The estimate wins although it is the second argument, and swapped arguments would still compile.
// Zero and negative values count as unset: (60, 50) gives 50, (60, 0) gives 60 and (0, 0) gives
// 45.
std::int64_t resolveBaseDur(std::int64_t durationMinutes, std::int64_t estimatedMinutes) {
    if (estimatedMinutes > 0)
        return estimatedMinutes;
    if (durationMinutes > 0)
        return durationMinutes;
    return 45;
}

} // namespace glimmerpad::models
