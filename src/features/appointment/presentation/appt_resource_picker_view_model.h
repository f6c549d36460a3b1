#pragma once

// The working selection of "Edit resources": a copy of the appointment's resource ids, in the
// order they were chosen, that the chips toggle; nothing is saved until the dialog answers "Save".

#include "features/resources/data/resource_repository.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <vector>

namespace glimmerpad::appointment {

class ApptResourcePickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the appointment detail")
    Q_PROPERTY(QVariantList resources READ resources CONSTANT)
    Q_PROPERTY(QVariantList selectedIds READ selectedIds NOTIFY changed)

public:
    ApptResourcePickerViewModel(std::vector<resources::ResourceDto> resources, std::vector<std::int64_t> selected,
                                QObject* parent = nullptr);

    QVariantList resources() const;
    QVariantList selectedIds() const;
    const std::vector<std::int64_t>& selection() const { return selected_; }
    Q_INVOKABLE void toggle(qint64 resourceId);

signals:
    void changed();

private:
    std::vector<resources::ResourceDto> resources_;
    std::vector<std::int64_t> selected_;
};

} // namespace glimmerpad::appointment
