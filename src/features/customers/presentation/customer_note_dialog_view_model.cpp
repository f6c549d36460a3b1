/*
 * Holds the draft of a note, decides whether it may be saved, and runs the create, update and
 * delete calls as coroutines. save passes through canSave to write, askDelete through
 * confirmAndRemove to remove, and a success while the dialog is open ends in finish, which closes
 * it. busy_ keeps a write and a delete from overlapping, and closed_ stops further display. write
 * and remove copy what they need before their first co_await and check the shared alive_ flag
 * after it, so they can complete without the dialog.
 */
#include "features/customers/presentation/customer_note_dialog_view_model.h"

#include "core/models/data_domain.h"
#include "core/network/client/api_client.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customers_screen_support.h"
#include "shared/ui/kit_dialogs.h"

#include <QTextBoundaryFinder>

namespace glimmerpad::customers {

namespace {

constexpr int kNoteLimit = 500;

// Counts characters as a reader sees them, not UTF-16 units: an emoji stored as two units counts
// once. For "ab" the finder returns 1, 2 and then -1, which gives 2; an empty text gives 0.
int noteGraphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// When a note write touched the alerts, brings them into a cart holding the customer. Done even
// when the dialog went meanwhile: the write is on the primary.
void syncAlertsAfterNoteWrite(qint64 customerId, const std::function<void(qint64)>& cartSync, bool alertsTouched) {
    if (alertsTouched && cartSync)
        cartSync(customerId);
}

} // namespace

CustomerNoteDialogViewModel::CustomerNoteDialogViewModel(ScreenServices services, qint64 customerId,
                                                         std::optional<CustomerNoteDto> editing,
                                                         std::function<void(qint64)> cartAlertSync, QObject* parent)
    : QObject(parent), services_(std::move(services)), customerId_(customerId), editing_(std::move(editing)),
      cartAlertSync_(std::move(cartAlertSync)) {
    // A new note skips this and keeps the member defaults: no text, type general, not pinned.
    if (editing_) {
        text_ = editing_->content;
        type_ = editing_->type;
        pinned_ = editing_->isPinned;
    }
}

// The flag is shared with the running coroutines, so they can still read it once this object is
// gone.
CustomerNoteDialogViewModel::~CustomerNoteDialogViewModel() { *alive_ = false; }

QString CustomerNoteDialogViewModel::counter() const {
    return QStringLiteral("%1/%2").arg(noteGraphemes(text_)).arg(kNoteLimit);
}

// Measures the text as typed, surrounding spaces included; 500 characters pass and 501 do not.
bool CustomerNoteDialogViewModel::overLimit() const { return noteGraphemes(text_) > kNoteLimit; }

bool CustomerNoteDialogViewModel::canSave() const {
    if (busy_)
        return false;
    const QString text = text_.trimmed();
    if (text.isEmpty())
        return false;
    // The limit applies to new or changed text only. A stored note that is already longer can
    // still have its type or pin changed, which the last line decides.
    if (!editing_ || text != editing_->content.trimmed())
        return !overLimit();
    return type_ != editing_->type || pinned_ != editing_->isPinned;
}

void CustomerNoteDialogViewModel::setText(const QString& text) {
    text_ = text;
    emit changed();
}

void CustomerNoteDialogViewModel::setType(const QString& type) {
    type_ = type;
    emit changed();
}

void CustomerNoteDialogViewModel::togglePin() {
    pinned_ = !pinned_;
    emit changed();
}

// The task is not awaited: a QCoro task starts at once and runs on after its handle is dropped.
void CustomerNoteDialogViewModel::save() {
    if (canSave())
        write();
}

void CustomerNoteDialogViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    emit closed();
}

// close comes last, after the idle state is announced, because closed tells the owner that the
// dialog goes.
void CustomerNoteDialogViewModel::finish(const QString& toast) {
    busy_ = false;
    toastCustomersSuccess(services_, toast);
    emit changed();
    close();
}

QCoro::Task<bool> CustomerNoteDialogViewModel::write() {
    // Guards against a second write only; whether the draft is worth saving is checked by save,
    // not here.
    if (closed_ || busy_)
        co_return false;
    const auto alive = alive_;
    const ScreenServices services = services_;
    const qint64 customerId = customerId_;
    const QString content = text_.trimmed();
    const std::optional<CustomerNoteDto> before = editing_;
    const QString type = type_;
    const bool pinned = pinned_;
    // Looks at the note before and after the edit, so turning an alert into an ordinary note also
    // updates the cart.
    const bool alertsTouched = (before && before->isAlert()) || noteRaisesAlert(type, pinned);
    // Kept by the flow: the dialog may be gone when the primary answers.
    const std::function<void(qint64)> cartSync = cartAlertSync_;
    // Set before the first suspension, so a second save or delete is refused while this one waits.
    busy_ = true;
    emit changed();
    try {
        // Built inside the try, so an exception from requireClient is handled like a failed
        // request.
        CustomerNotesRepository repository(services.requireClient());
        if (before) {
            // Only what changed is sent.
            const auto newContent = content != before->content.trimmed() ? std::optional(content) : std::nullopt;
            // An empty optional stands for an unchanged field: when only the pin was toggled,
            // content and type are both empty and pinned alone has a value.
            const auto newType = type != before->type ? std::optional(type) : std::nullopt;
            const std::optional<bool> newPinned = pinned != before->isPinned ? std::optional(pinned) : std::nullopt;
            co_await repository.update(customerId, before->id, newContent, newType, newPinned);
        } else {
            co_await repository.create(customerId, content, type, pinned, network::newIdempotencyKey());
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Reported even when the dialog is gone. The toast and the reset of busy_ need it alive
        // and open; the draft is left as it was, so the user can try again.
        reportCustomersFailure(services, "note_save_failed", error);
        if (*alive && !closed_) {
            busy_ = false;
            toastCustomersError(services, tr3("We couldn't save the note. Please try again.",
                                                        "無法儲存備註，請再試一次。", "无法保存备注，请再试一次。"));
            emit changed();
        }
        co_return false;
    }
    syncAlertsAfterNoteWrite(customerId, cartSync, alertsTouched);
    if (*alive && !closed_)
        finish(tr3("Note saved", "備註已儲存", "备注已保存"));
    co_return true;
}

void CustomerNoteDialogViewModel::askDelete() { confirmAndRemove(); }

QCoro::Task<bool> CustomerNoteDialogViewModel::confirmAndRemove() {
    // asking_ stops a second question from opening over the first. It is separate from busy_, as
    // nothing is being written yet.
    if (!editing_ || busy_ || asking_ || closed_ || !services_.dialogs)
        co_return false;
    const auto alive = alive_;
    KitDialogs* dialogs = services_.dialogs;
    asking_ = true;
    const QVariant answer =
        co_await dialogs->showAt(customerDialogUrl("CustomerNoteDeleteDialog.qml"), customersDialogProperties(this));
    // Has to precede any use of a member, since the dialog may have been destroyed while the
    // question was open.
    if (!*alive)
        co_return false;
    asking_ = false;
    // A QVariant without a value reads as false, so only an explicit yes goes on. remove then
    // tests busy_ again, because a save may have started during the question.
    if (!answer.toBool() || closed_)
        co_return false;
    co_return co_await remove();
}

QCoro::Task<bool> CustomerNoteDialogViewModel::remove() {
    if (!editing_ || closed_ || busy_)
        co_return false;
    const auto alive = alive_;
    const ScreenServices services = services_;
    const qint64 customerId = customerId_;
    // The stored note, not the draft: the alert check after the delete depends on what the note
    // was, whatever type or pin was picked since.
    const CustomerNoteDto note = *editing_;
    const std::function<void(qint64)> cartSync = cartAlertSync_;
    busy_ = true;
    emit changed();
    try {
        CustomerNotesRepository repository(services.requireClient());
        co_await repository.remove(customerId, note.id);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        reportCustomersFailure(services, "note_delete_failed", error);
        if (*alive && !closed_) {
            busy_ = false;
            toastCustomersError(services, tr3("We couldn't delete the note. Please try again.",
                                                        "無法刪除備註，請再試一次。", "无法删除备注，请再试一次。"));
            emit changed();
        }
        co_return false;
    }
    syncAlertsAfterNoteWrite(customerId, cartSync, note.isAlert());
    if (*alive && !closed_)
        finish(tr3("Note deleted", "備註已刪除", "备注已删除"));
    co_return true;
}

} // namespace glimmerpad::customers
