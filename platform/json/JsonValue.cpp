/*
 * Converts a JsonValue tree recursively into Qt's JSON types and lets QJsonDocument write them
 * compactly. Object values pair keys()[i] with items()[i], as Object builds the two vectors side
 * by side.
 */
#include "platform/json/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue ToQt(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::kNull:
            return QJsonValue(QJsonValue::Null);
        case JsonValue::Type::kString:
            return ToQString(value.text());
        case JsonValue::Type::kNumber:
            return static_cast<qint64>(value.number());
        case JsonValue::Type::kBool:
            return value.flag();
        case JsonValue::Type::kArray: {
            QJsonArray array;
            for (const JsonValue& item : value.items()) array.append(ToQt(item));
            return array;
        }
        case JsonValue::Type::kObject: {
            QJsonObject object;
            // QJsonObject::insert replaces an existing name, so when a name repeats the last value
            // wins.
            for (std::size_t i = 0; i < value.keys().size(); ++i)
                object.insert(ToQString(value.keys()[i]), ToQt(value.items()[i]));
            return object;
        }
    }
    // Reached only for a type outside the enum; such a value is written as null.
    return QJsonValue(QJsonValue::Null);
}

}  // namespace

JsonValue JsonValue::Array(std::vector<JsonValue> items) {
    JsonValue value;
    value.m_type = Type::kArray;
    value.m_items = std::move(items);
    return value;
}

JsonValue JsonValue::Object(const std::vector<std::pair<std::string, JsonValue>>& members) {
    JsonValue value;
    value.m_type = Type::kObject;
    value.m_keys.reserve(members.size());
    value.m_items.reserve(members.size());
    // Each key and value is copied into the two parallel vectors, which are reserved up front.
    for (const auto& [key, item] : members) {
        value.m_keys.push_back(key);
        value.m_items.push_back(item);
    }
    return value;
}

std::string WriteJson(const JsonValue& value) {
    const QJsonValue qt = ToQt(value);
    QJsonDocument document;
    if (qt.isArray()) {
        document.setArray(qt.toArray());
    } else if (qt.isObject()) {
        document.setObject(qt.toObject());
    } else {
        // A document holds an array or an object; a lone value is written
        // inside an array and taken out again.
        QJsonArray one;
        one.append(qt);
        document.setArray(one);
        const QByteArray text = document.toJson(QJsonDocument::Compact);
        // Compact output has no spaces, so a lone string hi is written ["hi"], and mid(1, size -
        // 2) drops the two brackets to leave "hi".
        return text.mid(1, text.size() - 2).toStdString();
    }
    return document.toJson(QJsonDocument::Compact).toStdString();
}
