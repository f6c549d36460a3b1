#pragma once

#include "core/terminal/payment_terminal.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// The terminal operation dialog: runs one card operation, shows its progress and outcome, and
// gives up waiting after a ceiling while the operation itself goes on. It cannot be dismissed;
// it closes itself with a result.
class TerminalOperationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A terminal entry point makes the dialog's view-model")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
    // The question mark of an unknown outcome: the same gold in both themes.
    Q_PROPERTY(QColor unknownColor READ unknownColor CONSTANT)

public:
    enum class State { Running, Approved, NoConnection, Declined, Unknown };
    Q_ENUM(State)

    // Each text is worded anew in the active language whenever it is read.
    struct Texts {
        std::function<QString()> title;
        std::function<QString()> prompt;
        std::function<QString()> unknownText;
    };
    using RunFunction = std::function<QCoro::Task<PaymentResult>()>;

    TerminalOperationViewModel(Texts texts, std::chrono::milliseconds ceiling, bool skipResultDwell,
                               std::shared_ptr<obs::ObsLogger> logger = nullptr, QObject* parent = nullptr);
    ~TerminalOperationViewModel() override;

    QString title() const { return texts_.title ? texts_.title() : QString(); }
    QString text() const;
    State state() const { return state_; }
    static QColor unknownColor() { return QColor(0xC9, 0xA9, 0x6E); }

    // Called when the ceiling passes: the operation's flow learns that nobody awaits its answer.
    void setOnGiveUp(std::function<void()> onGiveUp) { onGiveUp_ = std::move(onGiveUp); }
    void setDwell(std::chrono::milliseconds approved, std::chrono::milliseconds other) {
        approvedDwell_ = approved;
        otherDwell_ = other;
    }

    // Runs the operation; answers when the dialog closes itself.
    QCoro::Task<PaymentResult> run(RunFunction function);
    // What the dialog shows for a result.
    void show(const PaymentResult& result);

signals:
    void changed();
    void finished();

private:
    Texts texts_;
    std::chrono::milliseconds ceiling_;
    bool skipResultDwell_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<void()> onGiveUp_;
    std::chrono::milliseconds approvedDwell_{900};
    std::chrono::milliseconds otherDwell_{3000};
    std::optional<PaymentResult> shown_;
    State state_ = State::Running;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::terminal
