#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// What a control tells the tap capture about itself, where its type and its texts do not say it:
// `Capture.kind` ("button", "iconButton", "listItem", "card", "toggle", "select", "chip"),
// `Capture.label` (an interface text), and `Capture.excluded`, which keeps every tap inside the
// item out of the log (a PIN pad).
class CaptureAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(bool excluded READ excluded WRITE setExcluded NOTIFY changed)

public:
    explicit CaptureAttached(QObject* parent = nullptr) : QObject(parent) {}

    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool excluded() const { return excluded_; }
    void setExcluded(bool excluded);

signals:
    void changed();

private:
    QString kind_;
    QString label_;
    bool excluded_ = false;
};

class Capture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Capture is an attached property")
    QML_ATTACHED(glimmerpad::CaptureAttached)

public:
    static CaptureAttached* qmlAttachedProperties(QObject* object) { return new CaptureAttached(object); }
    // The attached object an item already has, or none (it is never made here).
    static CaptureAttached* of(const QObject* object);
};

} // namespace glimmerpad
