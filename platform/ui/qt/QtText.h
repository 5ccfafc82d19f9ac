// Internal: text between the system (UTF-8 bytes) and Qt (QString).
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString ToQString(std::string_view utf8);
QString ToQString(const char* utf8);  // none: empty
std::string ToUtf8(const QString& text);
