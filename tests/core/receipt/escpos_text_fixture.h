#pragma once

// Renders ESC/POS bytes back to the plain text a reviewer reads: one line of 48 columns per printed
// line, Chinese characters two columns wide, big text spread to double width. Images, feeds, the
// cut and the drawer pulse become marker lines; any other control byte shows as <hh>, so a stray
// command in printed text stands out.

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace glimmerpad::test {

QString renderEscPos(const QByteArray& bytes);

// Compares the text with golden/<name>.txt beside these tests. With GLIMMERPAD_UPDATE_GOLDEN set the
// file is written instead; a missing file fails the test.
void expectGoldenReceipt(const QString& name, const QString& rendered);

// "1B 40 0A" for failure messages.
std::string hexBytes(const QByteArray& bytes);
QByteArray bytesOf(std::initializer_list<int> values);

} // namespace glimmerpad::test
