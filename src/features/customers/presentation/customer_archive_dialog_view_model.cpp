/*
 * Runs the confirmation for archiving one customer: it sends the delete, shows a toast with the
 * outcome and closes on success. A busy flag admits one request at a time, and a closed flag makes
 * closing final. Because the dialog can be closed or destroyed during the request, the coroutine
 * works on copies and checks both conditions before it changes anything.
 */
#include "features/customers/presentation/customer_archive_dialog_view_model.h"

#include "core/models/data_domain.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/presentation/customers_screen_support.h"

namespace glimmerpad::customers {

CustomerArchiveDialogViewModel::CustomerArchiveDialogViewModel(ScreenServices services, qint64 customerId,
                                                               QVariantMap customer, bool appointmentsEnabled,
                                                               QObject* parent)
    : QObject(parent), services_(std::move(services)), customerId_(customerId), customer_(std::move(customer)),
      appointmentsEnabled_(appointmentsEnabled) {}

CustomerArchiveDialogViewModel::~CustomerArchiveDialogViewModel() { *alive_ = false; }

void CustomerArchiveDialogViewModel::confirm() {
    if (!busy_)
        archive();
}

// The flag is set before the signals go out, so a slot that calls close again returns at once and
// closed is emitted a single time.
void CustomerArchiveDialogViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    busy_ = false;
    emit changed();
    emit closed();
}

// Yields true only if the customer was archived while the dialog was still open.
QCoro::Task<bool> CustomerArchiveDialogViewModel::archive() {
    if (closed_ || busy_)
        co_return false;
    const auto alive = alive_;
    // The copy outlives the dialog, so a failure can still be reported after the dialog is
    // destroyed.
    const ScreenServices services = services_;
    const qint64 customerId = customerId_;
    busy_ = true;
    emit changed();
    try {
        CustomerMembershipRepository repository(services.requireClient());
        co_await repository.deleteCustomer(customerId);
    } catch (...) {
        reportCustomersFailure(services, "archive_failed", std::current_exception());
        // Open again for another try: clearing busy_ lets confirm send a new request.
        if (*alive && !closed_) {
            busy_ = false;
            toastCustomersError(services, tr3("We couldn't archive this customer. Please try again.",
                                                        "無法封存這位客戶，請再試一次。", "无法封存这位客户，请再试一次。"));
            emit changed();
        }
        co_return false;
    }
    // Closed meanwhile: the opener already heard "not archived", so the pane stays as it is.
    if (!*alive || closed_)
        co_return false;
    // Set before close, so that slots on its signals already find the customer archived.
    archived_ = true;
    toastCustomersSuccess(services, tr3("Customer archived", "客戶已封存", "客户已封存"));
    close();
    co_return true;
}

} // namespace glimmerpad::customers
