#pragma once

#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {

// One open-price line offered to the gate: the caller's key, the service name, the service id that
// groups lines, and the decided price (none while it is still undecided at $0).
struct OpenPriceGateLine {
    int lineKey = 0;
    QString label;
    int groupKey = 0;
    std::optional<Money> amount;
};

// One write action of the gate (a row, or a group written in one go): approval obtained once is
// kept here and reused by every write of the same action, never by the next one.
struct OpenPriceWriteRun {
    bool approved = false;
    std::optional<std::string> actionToken;
};

bool isOpenPriceType(const QString& priceType);
// An open-price line that no package or certificate pays and nobody priced explicitly, still at $0
// to the cent.
bool needsOpenPriceDecision(const QString& priceType, double price, bool explicitlyPriced = false,
                            bool redeemed = false);
bool allOpenPriceLinesDecided(const std::vector<OpenPriceGateLine>& lines);

// What approving a price write needs from the staff session.
struct OpenPriceApproval {
    std::function<bool()> holdsOverridePrice;                  // the signed-in member's own permission
    std::function<QCoro::Task<bool>()> askOverridePrice;       // the privilege prompt
    std::function<std::optional<std::string>()> takeHeldToken; // reads and clears the held elevation token
};

// True when the write may go ahead; asks for the permission at most once per run.
QCoro::Task<bool> approveOpenPriceWrite(std::shared_ptr<OpenPriceWriteRun> run, OpenPriceApproval approval);

// The open-price gate dialog: one row per line; every amount is written at once through the
// caller's write callback. It closes with true (continue to payment), false (cancel) or nothing.
class OpenPriceGateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the caller with its lines and write callback")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    using Write =
        std::function<QCoro::Task<bool>(OpenPriceGateLine line, Money amount, std::shared_ptr<OpenPriceWriteRun> run)>;
    // The keypad: the typed amount, or none when it was closed without one.
    using Prompt = std::function<QCoro::Task<std::optional<Money>>(QString subtitle)>;

    OpenPriceGateViewModel(std::vector<OpenPriceGateLine> lines, Write write, Prompt prompt, QObject* parent = nullptr);

    // Each row: index, label, decided, amountText, groupKind ("", "applyAll", "applyLast"), groupText.
    QVariantList rows() const;
    bool busy() const { return busy_; }
    bool canContinue() const { return !busy_ && resolved_.size() == lines_.size(); }
    bool closed() const { return closed_; }

    Q_INVOKABLE void keepZero(int index);
    Q_INVOKABLE void enter(int index);
    Q_INVOKABLE void applyToGroup(int index);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void continueToPayment();
    // A tap outside: closes with no answer.
    Q_INVOKABLE void dismiss();

    // The write action over the given row indices; with a preset no keypad is shown.
    QCoro::Task<> write(std::vector<int> indices, std::optional<Money> preset);
    std::vector<int> undecidedGroupOf(int index) const;

signals:
    void changed();
    void finished(const QVariant& result);

private:
    void close(const QVariant& result);

    std::vector<OpenPriceGateLine> lines_;
    Write write_;
    Prompt prompt_;
    std::map<int, Money> resolved_;
    std::map<int, Money> lastAmount_;
    bool busy_ = false;
    bool closed_ = false;
};

} // namespace glimmerpad
