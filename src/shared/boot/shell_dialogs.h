#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace glimmerpad::boot {

// Where a dialog stands on the layer. A cover (a sale's checkout) is an item of the layer itself,
// filling the window beneath every popup: the dialogs open when it came stand aside for it until it
// goes, those opened from it come over it.
enum class DialogLayer { dialog, cover };

// What a feature needs of the layer above every screen where dialogs open: a dialog of the QML
// module by its address, with its initial properties (its view-model among them), and the value it
// closes with. The shell's dialogs implement it (shared/ui/kit_dialogs.h) on the root overlay,
// where the dialog host keeps count of what is open.
class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // Answers the value of the dialog's `result(var)` signal; an invalid value when it was
    // dismissed, or when it could not open (no overlay yet, a file that does not load).
    virtual QCoro::Task<QVariant> showAt(QUrl url, QVariantMap properties) = 0;
    // The same on the given layer.
    virtual QCoro::Task<QVariant> showAt(QUrl url, QVariantMap properties, DialogLayer layer) = 0;
};

} // namespace glimmerpad::boot
