#pragma once

// Taking a completed appointment back: the footer's preview of what reopening would do (or why it
// cannot), and the flow behind "Reopen", which asks the primary afresh, confirms, asks for the
// void-ticket permission when the staff lack it, and reopens. Reopening is never buffered.

#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::appointment {

// "Reopened appointment #7 to checked in".
QString reopenSentence(std::int64_t appointmentId, const ReopenPreview& preview);

class ApptReopenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the appointment detail")
    Q_PROPERTY(QString reasonText READ reasonText NOTIFY changed)
    Q_PROPERTY(bool canReopen READ canReopen NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit ApptReopenViewModel(SheetRef sheet, QObject* parent = nullptr);

    QString reasonText() const;
    bool canReopen() const { return preview_ && preview_->allowed(); }
    bool busy() const { return sheet_ && sheet_->busy(); }
    bool reopening() const { return reopening_; }

    // Reads the preview; the previous one stays shown until the new one arrives.
    Q_INVOKABLE void load();
    QCoro::Task<> loadRun();
    Q_INVOKABLE void reopen();
    QCoro::Task<> reopenRun();

signals:
    void changed();

protected:
    // A change of language words the reason again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> reopenFlow(ApptReopenViewModel* self, QPointer<ApptReopenViewModel> alive);

    SheetRef sheet_;
    std::optional<ReopenPreview> preview_;
    bool loadFailed_ = false;
    bool loading_ = false;
    bool reopening_ = false;
};

} // namespace glimmerpad::appointment
