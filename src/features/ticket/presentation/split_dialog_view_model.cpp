/*
 * Holds which party guest is picked and runs the split callbacks that were handed in. A started
 * split sets busy_, which blocks selecting, typing, cancelling and a second split until run() has
 * awaited the callback and called finish(). Every property that can change shares the changed
 * signal, so QML reads them all again after each step.
 */
#include "features/ticket/presentation/split_dialog_view_model.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

QString splitGuestLabel(const models::TicketPartyGuest& guest) {
    // guestIndex counts from zero, so index 0 reads "Guest 1". A missing or empty name gets the
    // numbered label even when isGuest is false.
    if (guest.isGuest || !guest.customerName || guest.customerName->isEmpty())
        return tr3(QStringLiteral("Guest %1").arg(guest.guestIndex + 1), QStringLiteral("客人 %1").arg(guest.guestIndex + 1),
                   QStringLiteral("客人 %1").arg(guest.guestIndex + 1));
    return *guest.customerName;
}

SplitDialogViewModel::SplitDialogViewModel(std::vector<models::TicketPartyGuest> guests, bool hasAppointment, SplitOne one,
                                           SplitAll all, const ScreenServices& services, QObject* parent)
    : QObject(parent), guests_(std::move(guests)), hasAppointment_(hasAppointment), one_(std::move(one)), all_(std::move(all)) {
    // Texts and guest labels are built each time they are read, so emitting changed is enough to
    // show them in the new language.
    services.onLanguageChange(this, [this] { emit changed(); });
}

// run() holds its own copy of this flag and reads it after its wait, when the view model may
// already be gone.
SplitDialogViewModel::~SplitDialogViewModel() { *alive_ = false; }

QVariantList SplitDialogViewModel::guests() const {
    QVariantList out;
    for (const auto& g : guests_) {
        QVariantMap m;
        m.insert(QStringLiteral("guestIndex"), static_cast<int>(g.guestIndex));
        m.insert(QStringLiteral("label"), splitGuestLabel(g) +
                                              tr3(QStringLiteral(" · %1 items"), QStringLiteral(" · %1 項"), QStringLiteral(" · %1 项"))
                                                  .arg(g.lineCount));
        m.insert(QStringLiteral("selected"), selected_ == g.guestIndex);
        out << m;
    }
    return out;
}

bool SplitDialogViewModel::offerName() const {
    if (!selected_ || !hasAppointment_)
        return false;
    for (const auto& g : guests_)
        if (g.guestIndex == *selected_)
            return g.isGuest;
    return false;
}

void SplitDialogViewModel::setNameText(const QString& v) {
    if (nameText_ == v || busy_)
        return;
    nameText_ = v;
    emit changed();
}

QVariantMap SplitDialogViewModel::texts() const {
    QVariantMap m;
    m.insert(QStringLiteral("title"), tr3(QStringLiteral("Split a guest off this ticket"), QStringLiteral("把一位客人拆成獨立帳單"),
                                          QStringLiteral("把一位客人拆成独立账单")));
    m.insert(QStringLiteral("name"), tr3(QStringLiteral("Name (optional)"), QStringLiteral("姓名(選填)"), QStringLiteral("姓名(选填)")));
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("splitAll"), tr3(QStringLiteral("Split all guests"), QStringLiteral("全部按客人拆分"),
                                             QStringLiteral("全部按客人拆分")));
    m.insert(QStringLiteral("split"), tr3(QStringLiteral("Split"), QStringLiteral("拆分"), QStringLiteral("拆分")));
    return m;
}

void SplitDialogViewModel::select(int guestIndex) {
    if (busy_)
        return;
    selected_ = guestIndex;
    emit changed();
}

void SplitDialogViewModel::confirm() {
    if (!canSplit())
        return;
    models::TicketPartyGuest guest;
    for (const auto& g : guests_)
        if (g.guestIndex == *selected_)
            guest = g;
    // Text typed for an unnamed guest stays in nameText_ when a named one is selected afterwards;
    // asking offerName() again keeps it from reaching the callback.
    const QString name = offerName() ? nameText_ : QString();
    // Nothing sets busy_ back to false, because the dialog closes once the step ends.
    busy_ = true;
    emit changed();
    auto one = one_;
    // The inner lambda takes its values as parameters because a coroutine copies those into its
    // frame, while captures stay in the closure object. Copying one_ beforehand keeps the task
    // independent of this view model.
    run([one, guest, name]() {
        return [](std::decay_t<decltype(one)> one, std::decay_t<decltype(guest)> guest,
                  std::decay_t<decltype(name)> name) -> QCoro::Task<> {
            if (one)
                co_await one(guest, name);
        }(one, guest, name);
    });
}

void SplitDialogViewModel::confirmAll() {
    if (busy_ || !showSplitAll())
        return;
    busy_ = true;
    splittingAll_ = true;
    emit changed();
    auto all = all_;
    run([all]() {
        return [](std::decay_t<decltype(all)> all) -> QCoro::Task<> {
            if (all)
                co_await all();
        }(all);
    });
}

QCoro::Task<> SplitDialogViewModel::run(std::function<QCoro::Task<>()> step) {
    // Copied before the first suspension, as no member may be touched after the wait until the
    // flag is known to be true.
    const auto alive = alive_;
    try {
        co_await step();
    } catch (...) {
        // The flow has told staff; the dialog closes after failure and success alike.
    }
    if (*alive)
        finish();
}

void SplitDialogViewModel::cancel() {
    if (busy_)
        return;
    finish();
}

void SplitDialogViewModel::finish() {
    if (closed_)
        return;
    closed_ = true;
    emit changed();
    emit closed();
}

} // namespace glimmerpad::ticket
