// A JSON value built in plain C++ and written as compact UTF-8 text by Qt's
// JSON writer, so that quotes, backslashes and control characters are
// escaped as RFC 8259 asks. Bytes that are not UTF-8 are written as U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonValue {
public:
    enum class Type { kNull, kString, kNumber, kBool, kArray, kObject };

    JsonValue() = default;  // null
    JsonValue(std::string text) : m_type(Type::kString), m_text(std::move(text)) {}
    JsonValue(const char* text) : JsonValue(std::string(text)) {}
    JsonValue(long long number) : m_type(Type::kNumber), m_number(number) {}
    JsonValue(int number) : JsonValue(static_cast<long long>(number)) {}
    JsonValue(bool flag) : m_type(Type::kBool), m_flag(flag) {}

    static JsonValue Array(std::vector<JsonValue> items);
    // Members in any order; a reader sees them by name (the writer sorts them).
    static JsonValue Object(const std::vector<std::pair<std::string, JsonValue>>& members);

    Type type() const { return m_type; }
    const std::string& text() const { return m_text; }
    long long number() const { return m_number; }
    bool flag() const { return m_flag; }
    const std::vector<JsonValue>& items() const { return m_items; }
    const std::vector<std::string>& keys() const { return m_keys; }

private:
    Type m_type = Type::kNull;
    std::string m_text;
    long long m_number = 0;
    bool m_flag = false;
    std::vector<JsonValue> m_items;   // an array's items; an object's values
    std::vector<std::string> m_keys;  // an object's names, beside its values
};

// The value as compact JSON text.
std::string WriteJson(const JsonValue& value);
