// The program's texts are bytes with no encoding of their own (names come
// from archives and list files). Qt shows them read in the locale's encoding;
// bytes that do not decode are shown as replacement characters, never lost
// from the program's own copy of the text.
#pragma once

#include <QString>

#include <string>

namespace tovrel::window {

// A caption or a list entry as Qt shows it.
inline QString DisplayText(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A message box text: message texts break their lines with a lone CR (the
// close prompt) or CR LF; a Qt label breaks them at LF.
inline QString DialogText(const std::string& bytes) {
    QString text = DisplayText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

}  // namespace tovrel::window
