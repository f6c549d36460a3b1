/*
 * Declares the view model that QML binds to for merging tickets, plus two free functions that word
 * the outcome. The bound properties all share the one changed signal, so a state change causes
 * them to be read again together. QML drives it through the invokable methods, while the C++ owner
 * supplies the merge itself as a callback and listens for closed.
 */
#pragma once

// Pulling other open tickets of the same session into the shown one: a picker of at most 20
// tickets, then a review that says what moves and which customers drop off, then one merge.

#include "core/models/ticket_with_details.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <set>
#include <vector>

namespace glimmerpad::ticket {

// The text of a refused merge, naming the source ticket the primary blamed when it is one of them.
QString mergeFailureText(const std::vector<models::TicketWithDetails>& sources, const std::exception_ptr& failure);
QString mergeLogText(std::int64_t ticketId, const std::vector<models::TicketWithDetails>& sources);

// QML can use the type but cannot create it, since the target, the active tickets and the callback
// come from C++. The picker and the review are one object, told apart by review_.
class MergeDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The merge flow makes its dialog")
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY changed)
    Q_PROPERTY(bool review READ review NOTIFY changed)
    Q_PROPERTY(bool merging READ merging NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed)
    Q_PROPERTY(bool certificatesLeftOut READ certificatesLeftOut NOTIFY changed)
    Q_PROPERTY(QStringList reviewLines READ reviewLines NOTIFY changed)
    Q_PROPERTY(QStringList droppedLines READ droppedLines NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    // Limits the selection, not the list: further candidates are still shown, and overLimit tells
    // the picker that there are more than can be taken.
    static constexpr int kMaxSources = 20;
    using Confirm = std::function<QCoro::Task<>(std::vector<models::TicketWithDetails> sources)>;

    MergeDialogViewModel(models::TicketWithDetails target, std::vector<models::TicketWithDetails> active, Confirm confirm,
                         const ScreenServices& services = {}, QObject* parent = nullptr);
    ~MergeDialogViewModel() override;

    QVariantList candidates() const;
    bool review() const { return review_; }
    bool merging() const { return merging_; }
    bool canNext() const { return !selected_.empty(); }
    // False with exactly 20 candidates and true from 21, however many are picked.
    bool overLimit() const { return candidateList().size() > static_cast<std::size_t>(kMaxSources); }
    bool certificatesLeftOut() const { return candidateList().size() < openList().size(); }
    QStringList reviewLines() const;
    QStringList droppedLines() const;
    QVariantMap texts() const;

    Q_INVOKABLE void toggle(qint64 ticketId);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    std::vector<models::TicketWithDetails> sources() const;
    std::size_t selectedCount() const { return selected_.size(); }

signals:
    void changed();
    // Emitted once, after a cancel or after the merge callback ends. It carries no result, so a
    // listener cannot tell these apart from the signal.
    void closed();

private:
    std::vector<models::TicketWithDetails> openList() const;
    std::vector<models::TicketWithDetails> candidateList() const;
    QCoro::Task<> runConfirm();
    void finish();

    models::TicketWithDetails target_;
    std::vector<models::TicketWithDetails> active_;
    Confirm confirm_;
    // Shared with the running coroutine so that the flag outlives this object. The destructor sets
    // it to false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Being a sorted set, it can be compared directly in toggleAll regardless of the order of
    // picking.
    std::set<std::int64_t> selected_;
    bool review_ = false;
    bool merging_ = false;
    bool closed_ = false;
};

} // namespace glimmerpad::ticket
