#pragma once

// The two questions before an appointment's status changes: the cancel confirmation (with the
// store's reasons as chips) and the no-show confirmation. Each answers once: the cancel one the
// reason chosen, the no-show one true; backing out answers nothing.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace glimmerpad::appointment {

class ApptStatusConfirmViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment detail sheet")
    Q_PROPERTY(bool cancelKind READ cancelKind CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QString peopleText READ peopleText NOTIFY changed)
    Q_PROPERTY(QString reasonLabel READ reasonLabel NOTIFY changed)
    // The chips are made again only when the reasons change, never for a choice among them.
    Q_PROPERTY(QStringList reasons READ reasons NOTIFY reasonsChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(QString noReasonText READ noReasonText NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)

public:
    enum class Kind { cancel, noShow };
    ApptStatusConfirmViewModel(Kind kind, QString summary, std::int64_t people, QObject* parent = nullptr);

    bool cancelKind() const { return kind_ == Kind::cancel; }
    QString title() const;
    QString summary() const { return summary_; }
    QString peopleText() const; // empty for one person
    QString reasonLabel() const;
    QStringList reasons() const { return reasons_; }
    QString selected() const;
    QString noReasonText() const;
    QString backLabel() const;
    QString confirmLabel() const;

    // The store's reasons replace the defaults once they arrive (possibly none).
    void setReasons(QStringList reasons);

    Q_INVOKABLE void choose(const QString& reason);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void back();

signals:
    void changed();
    void reasonsChanged();
    void selectionChanged();
    // The reason (cancel) or true (no-show); undefined when backed out.
    void finished(const QVariant& answer);

private:
    bool group() const { return people_ > 1; }

    Kind kind_;
    QString summary_;
    std::int64_t people_;
    QStringList reasons_;
    std::optional<QString> chosen_;
    bool done_ = false;
};

} // namespace glimmerpad::appointment
