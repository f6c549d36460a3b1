/*
 * Shows the held writes as cards and carries out the answer given to one of them. The query
 * fetches the records, cards() formats them, and writes() turns the cards into rows for QML; a
 * change of the query or the language only emits changed(), after which the rows are built anew.
 * An answer goes through a detached flow that first passes the privilege gate, then runs its steps
 * and reloads the query. Each flow holds a QPointer and a shared flag, because the page may be
 * destroyed while the flow is suspended.
 */
#include "features/settings/presentation/held_outage_writes_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/date_time_text.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad::settings {

namespace held_writes_page {

// The limit counts Unicode code points, not the UTF-16 units that QString::size() returns.
constexpr qsizetype kBodyShown = 600;

using Deps = HeldOutageWritesViewModel::Deps;

// The Deps are taken by value so that the coroutine frame owns the function it awaits, even when
// the caller's copy goes first.
QCoro::Task<std::vector<sync::HeldOutageWrite>> readHeld(Deps d) {
    co_return co_await d.held();
}

void toastApplied(const Deps& d, const std::optional<std::string>& code) {
    if (!d.services.toast)
        return;
    // An empty optional means success; a string is the refusal's code, shown untranslated after
    // the prefix.
    if (!code)
        d.services.toast->success(tr3("Applied", "已套用", "已套用"));
    else
        d.services.toast->error(tr3("Couldn't apply: ", "套用失敗：", "套用失败：") + QString::fromStdString(*code));
}

QCoro::Task<> applySteps(QPointer<HeldOutageWritesViewModel> page, std::shared_ptr<bool> alive, Deps d,
                         std::int64_t id) {
    const std::optional<std::string> code = co_await d.apply(id);
    // The write has been answered by now, so a page that closed meanwhile loses just the toast and
    // the reload.
    if (!*alive || !page)
        co_return;
    toastApplied(d, code);
    page->reload();
}

QCoro::Task<> discardSteps(QPointer<HeldOutageWritesViewModel> page, std::shared_ptr<bool> alive, Deps d,
                           std::int64_t id) {
    // Without dialogs nobody can confirm, so nothing is discarded.
    if (!d.services.dialogs)
        co_return;
    const QString title = tr3("Discard this record?", "放棄這筆單據？", "放弃这笔单据？");
    const QString message = tr3("It will be permanently lost.", "放棄後就永遠找不回來。", "放弃后就永远找不回来。");
    const QString confirm = tr3("Discard", "放棄", "放弃");
    const bool confirmed = co_await d.services.dialogs->confirmSettings(title, message, confirm);
    if (!confirmed)
        co_return;
    co_await d.discard(id);
    if (*alive && page)
        page->reload();
}

// The gate wraps the whole action, so for a discard the privilege is settled before the
// confirmation is asked.
QCoro::Task<> underPrivilege(Deps d, std::function<QCoro::Task<>()> action) {
    co_await d.withSwitchDeviceRole(std::move(action));
}

// The handler owns copies of the services and the operation's name, so it can still file a failure
// after the page is gone.
utils::DetachedFailure fileEscaped(ScreenServices services, std::string operation) {
    return [services, operation](std::exception_ptr e) {
        services.file(obs::failureEvent("held outage writes: " + operation + " failed", e));
    };
}

} // namespace held_writes_page

QString heldWriteBodyText(const nlohmann::json& body) {
    const QString text = QString::fromStdString(body.dump(2));
    // Counted in characters, so that a cut never splits one.
    const QList<uint> chars = text.toUcs4();
    // A text of exactly 600 characters comes back whole; one of 601 becomes its first 600 and the
    // ellipsis.
    if (chars.size() <= held_writes_page::kBodyShown)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), held_writes_page::kBodyShown) + QStringLiteral("…");
}

HeldWriteCard heldWriteCard(const sync::HeldOutageWrite& write, AppLanguage language) {
    HeldWriteCard card;
    card.id = write.id;
    card.title = QString::fromStdString(write.method + " " + write.path);
    // Converted once, so the day and the time agree: 23:30 UTC reads as 07:30 on the next day at
    // UTC+8.
    const QDateTime at = write.createdAt.toLocalTime();
    card.when = dateTimeText(at, DateTimePattern::WeekdayDate, language) + QLatin1Char(' ') + timeText(at.time(), language);
    if (write.body)
        card.body = heldWriteBodyText(*write.body);
    return card;
}

HeldOutageWritesViewModel::HeldOutageWritesViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      query_(new QueryOf<std::vector<sync::HeldOutageWrite>>(QStringLiteral("heldOutageWrites"), this)) {
    const Deps d = deps_;
    query_->setFetch([d] { return held_writes_page::readHeld(d); });
    query_->watch(deps_.services, {});
    connect(query_, &Query::changed, this, &HeldOutageWritesViewModel::changed);
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    // Comes last, since the fetch must be set and the signal connected before the first read
    // starts.
    query_->reload();
}

HeldOutageWritesViewModel::~HeldOutageWritesViewModel() {
    *alive_ = false;
}

std::vector<HeldWriteCard> HeldOutageWritesViewModel::cards() const {
    std::vector<HeldWriteCard> out;
    if (!query_->value())
        return out;
    const AppLanguage language = activeLanguage();
    for (const sync::HeldOutageWrite& write : *query_->value())
        out.push_back(heldWriteCard(write, language));
    return out;
}

QVariantList HeldOutageWritesViewModel::writes() const {
    QVariantList list;
    for (const HeldWriteCard& card : cards()) {
        QVariantMap row;
        // The type is named because std::int64_t and qint64 may be distinct C++ types of the same
        // width.
        row.insert(QStringLiteral("id"), QVariant::fromValue<qint64>(card.id));
        row.insert(QStringLiteral("title"), card.title);
        row.insert(QStringLiteral("when"), card.when);
        row.insert(QStringLiteral("body"), card.body);
        list.push_back(row);
    }
    return list;
}

void HeldOutageWritesViewModel::reload() {
    query_->reload();
}

QCoro::Task<> HeldOutageWritesViewModel::runApply(std::int64_t id) {
    QPointer<HeldOutageWritesViewModel> page(this);
    std::shared_ptr<bool> alive = alive_;
    const Deps d = deps_;
    // The lambda only passes its captures by value to the steps' coroutine, which therefore does
    // not depend on the lambda's lifetime.
    std::function<QCoro::Task<>()> action = [page, alive, d, id] { return held_writes_page::applySteps(page, alive, d, id); };
    return held_writes_page::underPrivilege(deps_, std::move(action));
}

QCoro::Task<> HeldOutageWritesViewModel::runDiscard(std::int64_t id) {
    QPointer<HeldOutageWritesViewModel> page(this);
    std::shared_ptr<bool> alive = alive_;
    const Deps d = deps_;
    std::function<QCoro::Task<>()> action = [page, alive, d, id] { return held_writes_page::discardSteps(page, alive, d, id); };
    return held_writes_page::underPrivilege(deps_, std::move(action));
}

void HeldOutageWritesViewModel::apply(qint64 id) {
    utils::detach(runApply(id), held_writes_page::fileEscaped(deps_.services, "apply"));
}

void HeldOutageWritesViewModel::discard(qint64 id) {
    utils::detach(runDiscard(id), held_writes_page::fileEscaped(deps_.services, "discard"));
}

} // namespace glimmerpad::settings
