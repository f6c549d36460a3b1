#pragma once

// The extra-time segments as the store's operations name them; the codec itself is shared with the
// devices (core/models/extra_times.h).

#include "core/models/extra_times.h"

namespace glimmerpad::db {

using models::ApptBlock;
using models::apptBlockFromSegments;
using models::computeApptBlock;
using models::decodeExtraTimes;
using models::encodeExtraTimes;
using models::extraTimeKindName;
using models::ExtraTimeKind;
using models::ExtraTimeSegment;
using models::resolveBaseDur;

} // namespace glimmerpad::db
