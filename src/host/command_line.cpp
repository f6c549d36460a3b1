#include "host/command_line.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace glimmerpad::host {

QString argumentFromUtf8(const QByteArray& raw) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    if (decoder.hasError())
        return {};
    return text;
}

#ifdef Q_OS_WIN
// Windows hands the real command line over in UTF-16; argv would be in the ANSI code page.
QStringList commandLineArgumentsUtf8(int, char**) {
    QStringList out;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return out;
    for (int i = 1; i < count; ++i) {
        const QString arg = QString::fromWCharArray(split[i]);
        // Unpaired surrogates are invalid UTF-16: they reach the application as an empty text.
        bool valid = true;
        for (qsizetype k = 0; k < arg.size() && valid; ++k) {
            const QChar c = arg.at(k);
            if (c.isHighSurrogate()) {
                valid = k + 1 < arg.size() && arg.at(k + 1).isLowSurrogate();
                ++k;
            } else if (c.isLowSurrogate()) {
                valid = false;
            }
        }
        out << (valid ? arg : QString());
    }
    LocalFree(split);
    return out;
}
#else
QStringList commandLineArgumentsUtf8(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << argumentFromUtf8(QByteArray(argv[i]));
    return out;
}
#endif

} // namespace glimmerpad::host
