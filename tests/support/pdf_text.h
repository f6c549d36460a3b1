#pragma once

// The text of a PDF document's pages as Qt Pdf reads it back, page after page, in a form that can be
// compared: Qt's PDF writer draws no space glyphs and the reader breaks the line after many glyphs,
// so all white space is taken out; and a glyph shared by a character and its compatibility form
// (龍 and the radical ⿓ in Noto Sans CJK) reads as the compatibility form, so the text is
// NFKC-normalised. Compare with pdfForm(expected).

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QString>

#include "wait.h"

namespace glimmerpad::test {

inline QString pdfForm(const QString& text) {
    QString out = text.normalized(QString::NormalizationForm_KC);
    out.remove(QRegularExpression(QStringLiteral("\\s")));
    return out;
}

// A document read from a device loads in the background: waits until it has, or failed.
inline bool pdfLoaded(const QPdfDocument& pdf) {
    return waitUntil([&] { return pdf.status() == QPdfDocument::Status::Ready || pdf.status() == QPdfDocument::Status::Error; }) &&
           pdf.status() == QPdfDocument::Status::Ready;
}

inline int pdfPageCount(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    pdfLoaded(pdf);
    const int pages = pdf.pageCount();
    pdf.close();
    return pages;
}

inline QString pdfText(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    pdfLoaded(pdf);
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text();
    pdf.close();
    return pdfForm(text);
}

} // namespace glimmerpad::test
