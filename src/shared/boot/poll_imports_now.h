#pragma once

// One more data-import poll, for the flows that make this device a store's primary (a cloud
// sign-in, a store created online): started without waiting, its failures dropped. Nothing before
// start-up has filled the poll.

namespace glimmerpad::boot {

class AppContext;

void pollImportsNow(const AppContext& context);

} // namespace glimmerpad::boot
