/*
 * Converts text between UTF-8 bytes and QString; the string_view form reads exactly its length, so
 * it needs no terminating null.
 */
#include "platform/ui/qt/QtText.h"

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}
