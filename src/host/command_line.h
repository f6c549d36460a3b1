#pragma once

#include <QByteArray>
#include <QStringList>

namespace glimmerpad::host {

// One argument as the operating system handed it over. An argument that is not valid
// UTF-8 reaches the application as an empty text rather than as replacement characters.
QString argumentFromUtf8(const QByteArray& raw);

// The program's arguments without the program path, in order. Must be taken before the
// Qt application object exists: Qt removes the options it recognises from argv.
QStringList commandLineArgumentsUtf8(int argc, char** argv);

} // namespace glimmerpad::host
