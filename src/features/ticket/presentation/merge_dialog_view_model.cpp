/*
 * Works out which open tickets can be merged into a target ticket and drives the steps from
 * picking to merging. The lists are computed afresh on each call from the active tickets given at
 * construction: openList filters them, candidateList narrows that, and sources keeps the selected
 * ones. The selection can change only before the review step, next opens that step, back leaves
 * it, and confirm works only from it. confirm then hands the sources to the supplied callback, and
 * the view model closes whether that succeeds or throws. State changes are announced through
 * changed, the end through closed.
 */
#include "features/ticket/presentation/merge_dialog_view_model.h"

#include "core/utils/ticket_status.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

QString mergeFirstStaffName(const models::TicketWithDetails& t) {
    for (const auto& s : t.services)
        for (const auto& a : s.assignments)
            if (!a.staffName.isEmpty())
                return a.staffName;
    return QStringLiteral("—");
}

std::optional<models::CustomerDto> mergeFirstCustomer(const models::TicketWithDetails& t) {
    if (t.customers.empty())
        return std::nullopt;
    return t.customers.front();
}

} // namespace

// Names a ticket only when the failure carries a ticket id that is among the sources. A failure
// with no id, or with an id outside the list, falls through to the general text with the same
// message.
QString mergeFailureText(const std::vector<models::TicketWithDetails>& sources, const std::exception_ptr& failure) {
    const QString message = ticketMergeErrorMessage(failure);
    if (const auto failed = ticketMergeFailedTicketId(failure)) {
        for (const auto& s : sources)
            if (s.ticket.id == *failed) {
                const QString n = s.ticket.displayNumber();
                return tr3(QStringLiteral("Could not merge ") + n + QStringLiteral(": ") + message,
                           QStringLiteral("無法合併 ") + n + QStringLiteral("：") + message,
                           QStringLiteral("无法合并 ") + n + QStringLiteral("：") + message);
            }
    }
    return tr3(QStringLiteral("Could not merge: ") + message, QStringLiteral("無法合併：") + message,
               QStringLiteral("无法合并：") + message);
}

// Tickets are listed by id, not by display number. Sources 12 and 15 merged into 9 give "Merged
// tickets #12, #15 into ticket #9".
QString mergeLogText(std::int64_t ticketId, const std::vector<models::TicketWithDetails>& sources) {
    QStringList ids;
    for (const auto& s : sources)
        ids << QStringLiteral("#%1").arg(s.ticket.id);
    return QStringLiteral("Merged tickets ") + ids.join(QStringLiteral(", ")) + QStringLiteral(" into ticket #") +
           QString::number(ticketId);
}

MergeDialogViewModel::MergeDialogViewModel(models::TicketWithDetails target, std::vector<models::TicketWithDetails> active,
                                           Confirm confirm, const ScreenServices& services, QObject* parent)
    : QObject(parent), target_(std::move(target)), active_(std::move(active)), confirm_(std::move(confirm)) {
    // The texts are built on each read, so announcing changed is enough to make bindings fetch
    // them in the new language. Passing this as the first argument names the object the callback
    // belongs to.
    services.onLanguageChange(this, [this] { emit changed(); });
}

// A merge may still be suspended when the dialog goes away. runConfirm holds its own copy of this
// shared flag and reads false from it instead of touching the destroyed object.
MergeDialogViewModel::~MergeDialogViewModel() { *alive_ = false; }

// Keeps tickets that are not the target, belong to the target's session and still have an editable
// status. Tickets with vouchers stay in here, because certificatesLeftOut needs to count them.
std::vector<models::TicketWithDetails> MergeDialogViewModel::openList() const {
    std::vector<models::TicketWithDetails> out;
    for (const auto& t : active_)
        if (t.ticket.id != target_.ticket.id && t.ticket.sessionId == target_.ticket.sessionId &&
            utils::isEditableTicketStatus(t.ticket.status))
            out.push_back(t);
    return out;
}

// The difference in size from openList is what certificatesLeftOut reports. With five open
// tickets, one of them holding a voucher, this returns four. Moving the elements is fine because
// openList returns fresh copies, not references into active_.
std::vector<models::TicketWithDetails> MergeDialogViewModel::candidateList() const {
    std::vector<models::TicketWithDetails> out;
    for (auto& t : openList())
        if (t.vouchers.empty())
            out.push_back(std::move(t));
    return out;
}

// The result follows the order of active_, not the order in which tickets were picked. Filtering
// through candidateList means an id counts only while its ticket is still a candidate.
std::vector<models::TicketWithDetails> MergeDialogViewModel::sources() const {
    std::vector<models::TicketWithDetails> out;
    for (auto& t : candidateList())
        if (selected_.count(t.ticket.id))
            out.push_back(std::move(t));
    return out;
}

QVariantList MergeDialogViewModel::candidates() const {
    QVariantList out;
    for (const auto& t : candidateList()) {
        QVariantMap m;
        m.insert(QStringLiteral("ticketId"), QVariant::fromValue<qint64>(t.ticket.id));
        m.insert(QStringLiteral("number"), t.ticket.displayNumber());
        m.insert(QStringLiteral("status"), ticketStatusLabel(t.ticket.status));
        m.insert(QStringLiteral("staff"), mergeFirstStaffName(t));
        m.insert(QStringLiteral("selected"), selected_.count(t.ticket.id) > 0);
        out << m;
    }
    return out;
}

QStringList MergeDialogViewModel::reviewLines() const {
    QStringList s;
    for (const auto& t : sources())
        s << t.ticket.displayNumber();
    const QString S = s.join(QStringLiteral(", "));
    const QString T = target_.ticket.displayNumber();
    return {tr3(S + QStringLiteral(" will be merged into ") + T + QStringLiteral(". Their items move to ") + T +
                    QStringLiteral(", and the merged tickets then leave the active list and cannot be un-merged."),
                S + QStringLiteral(" 將合併至 ") + T + QStringLiteral("。其項目將移至 ") + T +
                    QStringLiteral("，之後被合併的工單會從進行中清單移除，且無法復原。"),
                S + QStringLiteral(" 将合并至 ") + T + QStringLiteral("。其项目将移至 ") + T +
                    QStringLiteral("，之后被合并的工单会从进行中清单移除，且无法复原。")),
            tr3(QStringLiteral("The customer on ") + T +
                    QStringLiteral(" is kept, and loyalty points for the merged tickets go to that customer."),
                QStringLiteral("系統會保留 ") + T + QStringLiteral(" 的顧客資料，合併後工單的紅利點數將記到該顧客名下。"),
                QStringLiteral("系统会保留 ") + T + QStringLiteral(" 的顾客资料，合并后工单的红利点数将记到该顾客名下。"))};
}

// Customers are compared by id, so an equal name alone does not suppress a line, and only the
// first customer of each ticket is looked at. With customer 7 on the target and sources holding
// customer 7, no customer and customer 9, only the last source gives a line. If the target has no
// customer, each source that has one gives a line.
QStringList MergeDialogViewModel::droppedLines() const {
    QStringList out;
    const auto targetCustomer = mergeFirstCustomer(target_);
    const QString T = target_.ticket.displayNumber();
    for (const auto& s : sources()) {
        const auto c = mergeFirstCustomer(s);
        if (!c || (targetCustomer && targetCustomer->id == c->id))
            continue;
        const QString N = s.ticket.displayNumber();
        const QString C = c->name;
        out << tr3(N + QStringLiteral(": customer ") + C +
                       QStringLiteral(" is removed from that ticket, and loyalty points for its items go to the customer on ") +
                       T + QStringLiteral("."),
                   N + QStringLiteral("：顧客 ") + C + QStringLiteral(" 將從該工單移除，其紅利點數改記到 ") + T + QStringLiteral(" 的顧客名下。"),
                   N + QStringLiteral("：顾客 ") + C + QStringLiteral(" 将从该工单移除，其红利点数改记到 ") + T + QStringLiteral(" 的顾客名下。"));
    }
    return out;
}

QVariantMap MergeDialogViewModel::texts() const {
    QVariantMap m;
    m.insert(QStringLiteral("title"), tr3(QStringLiteral("Merge tickets into this one"), QStringLiteral("將其他工單併入此工單"),
                                          QStringLiteral("将其他工单并入此工单")));
    m.insert(QStringLiteral("choose"), tr3(QStringLiteral("Choose the tickets to merge into this one"),
                                           QStringLiteral("選擇要併入此工單的工單"), QStringLiteral("选择要并入此工单的工单")));
    m.insert(QStringLiteral("selectAll"), tr3(QStringLiteral("Select all"), QStringLiteral("全選"), QStringLiteral("全选")));
    m.insert(QStringLiteral("limit"), tr3(QStringLiteral("You can merge up to 20 tickets at once."),
                                          QStringLiteral("一次最多可合併 20 張工單。"), QStringLiteral("一次最多可合并 20 张工单。")));
    m.insert(QStringLiteral("none"), tr3(QStringLiteral("No other open ticket in this session"), QStringLiteral("此場次沒有其他進行中的工單"),
                                         QStringLiteral("此场次没有其他进行中的工单")));
    m.insert(QStringLiteral("certificates"),
             tr3(QStringLiteral("Tickets with a Gift Certificate are not listed: they can't be merged."),
                 QStringLiteral("含服務券的單不會列出：這類單無法合併。"), QStringLiteral("含服务券的单不会列出：这类单无法合并。")));
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("next"), tr3(QStringLiteral("Next"), QStringLiteral("下一步"), QStringLiteral("下一步")));
    m.insert(QStringLiteral("back"), tr3(QStringLiteral("Back"), QStringLiteral("上一步"), QStringLiteral("上一步")));
    m.insert(QStringLiteral("confirm"), tr3(QStringLiteral("Confirm Merge"), QStringLiteral("確認合併"), QStringLiteral("确认合并")));
    return m;
}

void MergeDialogViewModel::toggle(qint64 ticketId) {
    if (merging_ || review_)
        return;
    // Removal comes before the limit check, so a picked ticket can still be unpicked when 20 are
    // selected. erase returns the number of ids removed, which makes it both the test and the
    // action.
    if (selected_.erase(ticketId)) {
        emit changed();
        return;
    }
    // The 21st pick does nothing: one merge takes at most 20 tickets.
    if (selected_.size() >= static_cast<std::size_t>(kMaxSources))
        return;
    // An id from the UI is accepted only if it belongs to a current candidate, which keeps the
    // target, tickets of other sessions and tickets with vouchers out of the selection.
    const auto list = candidateList();
    if (std::none_of(list.begin(), list.end(), [&](const auto& t) { return t.ticket.id == ticketId; }))
        return;
    selected_.insert(ticketId);
    emit changed();
}

// Selects the first 20 candidates in list order, or clears the selection if it is exactly that set
// already. With 25 candidates and 3 picked, the first press replaces the picks with the first 20
// and the second press clears them. Picks beyond the first 20 are therefore lost on the first
// press.
void MergeDialogViewModel::toggleAll() {
    if (merging_ || review_)
        return;
    std::set<std::int64_t> first;
    for (const auto& t : candidateList()) {
        if (first.size() >= static_cast<std::size_t>(kMaxSources))
            break;
        first.insert(t.ticket.id);
    }
    selected_ = selected_ == first ? std::set<std::int64_t>{} : first;
    emit changed();
}

void MergeDialogViewModel::next() {
    if (selected_.empty() || merging_)
        return;
    review_ = true;
    emit changed();
}

// Leaves selected_ alone, so the picker reopens with the same tickets chosen.
void MergeDialogViewModel::back() {
    if (merging_)
        return;
    review_ = false;
    emit changed();
}

void MergeDialogViewModel::confirm() {
    if (merging_ || !review_ || sources().empty())
        return;
    // Set before the callback starts so that a second confirm, a toggle or a cancel is refused
    // while the merge runs. It is not reset afterwards, because runConfirm ends by closing the
    // dialog.
    merging_ = true;
    emit changed();
    runConfirm();
}

QCoro::Task<> MergeDialogViewModel::runConfirm() {
    // Copied into the coroutine before the first suspension. Reading alive_ through this after the
    // await would touch freed memory if the dialog had been destroyed meanwhile.
    const auto alive = alive_;
    try {
        if (confirm_)
            co_await confirm_(sources());
    } catch (...) {
        // The flow tells staff what failed; the dialog only closes.
    }
    if (*alive)
        finish();
}

void MergeDialogViewModel::cancel() {
    if (merging_)
        return;
    finish();
}

// Both cancel and the end of runConfirm arrive here, and closed_ makes sure that closed is emitted
// at most once.
void MergeDialogViewModel::finish() {
    if (closed_)
        return;
    closed_ = true;
    emit changed();
    emit closed();
}

} // namespace glimmerpad::ticket
