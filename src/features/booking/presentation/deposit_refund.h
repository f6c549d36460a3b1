/*
 * Holds the state behind two QML refund dialogs and declares the shared check for a typed part
 * amount. The surrounding flow or QML sets the inputs as properties, reads the texts and the
 * confirm state back, and gets the outcome through finished(). Within a model every property
 * notifies through the same changed() signal, so one emission makes QML read its bound values
 * again, derived texts included. Both models reduce their state to answer(), an optional number of
 * cents, and confirming is enabled only while it holds a value.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace glimmerpad {

// With largestCents at 5000, an amount of 5000 cents passes, 5001 is tooHigh and 0 is notPositive.
enum class PartAmountProblem { unreadable, notPositive, tooHigh };

// A typed part amount: cents (at least 1) or the reason it is refused.
struct PartAmount {
    // Test this before reading it: a refused amount leaves it empty and sets problem instead, and
    // dereferencing an empty optional is undefined behaviour.
    std::optional<std::int64_t> cents;
    std::optional<PartAmountProblem> problem;
};

// The shared rule for a typed part of a deposit: readable, at least one cent, at most the largest.
PartAmount checkPartAmount(const QString& typed, std::int64_t largestCents);

// The deposit refund decision: keep, refund in full or refund part of the open deposit. Closes
// with the cents to refund (0 keeps the deposit) or nothing.
class DepositRefundDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(int remainingCents READ remainingCents WRITE setRemainingCents NOTIFY changed)
    Q_PROPERTY(QString depositStatus READ depositStatus WRITE setDepositStatus NOTIFY changed)
    Q_PROPERTY(int creditedCents READ creditedCents WRITE setCreditedCents NOTIFY changed)
    Q_PROPERTY(bool canRefund READ canRefund WRITE setCanRefund NOTIFY changed)
    Q_PROPERTY(bool showLaterNote READ showLaterNote WRITE setShowLaterNote NOTIFY changed)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY changed)
    Q_PROPERTY(QString partText READ partText WRITE setPartText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString creditedNote READ creditedNote NOTIFY changed)
    Q_PROPERTY(QString fullLabel READ fullLabel NOTIFY changed)
    Q_PROPERTY(QString partError READ partError NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    // The kind property passes these as plain int (Cancel is 0, NoShow 1, VoidTicket 2), so
    // reordering them changes the meaning of any number passed directly.
    enum Kind { Cancel, NoShow, VoidTicket };
    Q_ENUM(Kind)
    enum Choice { Full, Part, Keep };
    // Choices also travel as int: Full is 0, Part is 1, Keep is 2. Registering the enum lets QML
    // use the names instead of the numbers.
    Q_ENUM(Choice)

    // Made by the flow that shows it, or in QML: it hears of a language switch itself.
    explicit DepositRefundDialogModel(QObject* parent = nullptr);

    int kind() const { return kind_; }
    void setKind(int k);
    int remainingCents() const { return remaining_; }
    // Like the other inline setters of this class, it emits without comparing old and new values.
    // A handler of changed() that writes such a property would therefore re-enter itself.
    void setRemainingCents(int v) {
        remaining_ = v;
        emit changed();
    }
    QString depositStatus() const { return status_; }
    void setDepositStatus(const QString& v) {
        status_ = v;
        emit changed();
    }
    int creditedCents() const { return credited_; }
    void setCreditedCents(int v) {
        credited_ = v;
        emit changed();
    }
    bool canRefund() const { return canRefund_; }
    void setCanRefund(bool v);
    bool showLaterNote() const { return showLaterNote_; }
    void setShowLaterNote(bool v) {
        showLaterNote_ = v;
        emit changed();
    }
    int choice() const { return choice_; }
    void setChoice(int c);
    QString partText() const { return partText_; }
    // Stores the text exactly as typed, unparsed, so an unfinished or refused amount stays in the
    // field while partError and confirmEnabled are read again.
    void setPartText(const QString& t) {
        partText_ = t;
        emit changed();
    }

    // The cents this state answers: none while a part amount is refused.
    std::optional<std::int64_t> answer() const;
    QString title() const;
    QString creditedNote() const;
    QString fullLabel() const;
    QString partError() const;
    QStringList notes() const;
    QString confirmLabel() const;
    // Tests for the presence of an answer, not for a nonzero one: keeping the deposit answers 0
    // and must still be confirmable.
    bool confirmEnabled() const { return answer().has_value(); }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void back();

signals:
    void changed();
    // A QVariant can hold a number or no value at all, which keeps "keep the deposit" (0) distinct
    // from closing with nothing.
    void finished(const QVariant& cents);

private:
    void initialChoice();

    // Until the properties are set, the model describes a cancellation with nothing remaining,
    // refunding permitted and the full refund chosen.
    int kind_ = Cancel;
    int remaining_ = 0;
    QString status_;
    int credited_ = 0;
    bool canRefund_ = true;
    bool showLaterNote_ = true;
    int choice_ = Full;
    bool choiceTouched_ = false;
    QString partText_;
    bool closed_ = false;
};

// The refund of a charged or kept online deposit: refund it all, a part, or keep it.
class OnlineDepositRefundDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keepAllowed READ keepAllowed WRITE setKeepAllowed NOTIFY changed)
    Q_PROPERTY(int refundableCents READ refundableCents WRITE setRefundableCents NOTIFY changed)
    Q_PROPERTY(bool keptKind READ keptKind WRITE setKeptKind NOTIFY changed)
    Q_PROPERTY(bool startOnKeep READ startOnKeep WRITE setStartOnKeep NOTIFY changed)
    Q_PROPERTY(bool bookingLive READ bookingLive WRITE setBookingLive NOTIFY changed)
    Q_PROPERTY(int refundedCents READ refundedCents WRITE setRefundedCents NOTIFY changed)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY changed)
    Q_PROPERTY(QString partText READ partText WRITE setPartText NOTIFY changed)
    Q_PROPERTY(bool keepOnly READ keepOnly NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString subline READ subline NOTIFY changed)
    Q_PROPERTY(QString fullLabel READ fullLabel NOTIFY changed)
    Q_PROPERTY(QString partError READ partError NOTIFY changed)
    Q_PROPERTY(QString keptNote READ keptNote NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    // Made by the flow that shows it, or in QML: it hears of a language switch itself.
    explicit OnlineDepositRefundDialogModel(QObject* parent = nullptr);

    bool keepAllowed() const { return keepAllowed_; }
    // Stores the value first so that resetChoice() works on the new state. Nothing is emitted
    // here, so bindings rely on resetChoice() for the notification; the setters of refundableCents
    // and startOnKeep work the same way.
    void setKeepAllowed(bool v) {
        keepAllowed_ = v;
        resetChoice();
    }
    int refundableCents() const { return refundable_; }
    void setRefundableCents(int v) {
        refundable_ = v;
        resetChoice();
    }
    bool keptKind() const { return kept_; }
    // Changes no input of resetChoice()'s callers above, so it only notifies and leaves the
    // current choice alone.
    void setKeptKind(bool v) {
        kept_ = v;
        emit changed();
    }
    bool startOnKeep() const { return startOnKeep_; }
    void setStartOnKeep(bool v) {
        startOnKeep_ = v;
        resetChoice();
    }
    bool bookingLive() const { return bookingLive_; }
    void setBookingLive(bool v) {
        bookingLive_ = v;
        emit changed();
    }
    int refundedCents() const { return refunded_; }
    void setRefundedCents(int v) {
        refunded_ = v;
        emit changed();
    }
    int choice() const { return choice_; }
    void setChoice(int c);
    QString partText() const { return partText_; }
    void setPartText(const QString& t) {
        partText_ = t;
        emit changed();
    }

    // True when keeping is allowed and not even one cent can be refunded: refundable_ at 0 gives
    // true, at 1 gives false. With keeping disallowed it is false whatever the amount.
    bool keepOnly() const { return keepAllowed_ && refundable_ < 1; }
    std::optional<std::int64_t> answer() const;
    QString title() const;
    QString headline() const;
    QString subline() const;
    QString fullLabel() const;
    QString partError() const;
    QString keptNote() const;
    QString confirmLabel() const;
    // Also requires the dialog to be open: once closed_ is set, this is false even if answer()
    // still holds an amount.
    bool confirmEnabled() const { return !closed_ && answer().has_value(); }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void finished(const QVariant& cents);

private:
    void resetChoice();

    // keepOnly() starts false although refundable_ is 0, because keeping must first be allowed.
    bool keepAllowed_ = false;
    int refundable_ = 0;
    bool kept_ = false;
    bool startOnKeep_ = false;
    bool bookingLive_ = false;
    int refunded_ = 0;
    // A plain number: this class declares no enum for its choices, so QML and the model have to
    // agree on the values.
    int choice_ = 0;
    bool choiceTouched_ = false;
    QString partText_;
    bool closed_ = false;
};

} // namespace glimmerpad
