#pragma once

#include <QObject>

namespace glimmerpad {

// A staff picker for the dialog gallery: a current member, two free ones, one on leave and one busy.
QObject* staffPickerSample(QObject* parent);

} // namespace glimmerpad
