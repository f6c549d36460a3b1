/*
 * Turns a failed line edit into the text to show; a null or non-standard exception gives an empty
 * string.
 */
#include "features/checkout/data/checkout_line_edits.h"

namespace glimmerpad::checkout {

QString checkoutErrorReason(const std::exception_ptr& failure) {
    if (!failure)
        return {};
    try {
        // CheckoutCallbackException is itself a std::exception, so its handler must come first to
        // return the unprefixed message.
        std::rethrow_exception(failure);
    } catch (const CheckoutCallbackException& e) {
        return e.message;
    } catch (const std::exception& e) {
        QString text = QString::fromStdString(e.what());
        // The prefix is 11 characters long, hence mid(11).
        if (text.startsWith(QLatin1String("Exception: ")))
            text = text.mid(11);
        return text;
    } catch (...) {
    }
    return {};
}

} // namespace glimmerpad::checkout
