#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// JSON as RFC 8259 has it, read without building a tree: a value is a view of
// its own text, looked into again when a member or an item is wanted, so that
// a file costs about its size in memory whatever it holds.
namespace pembake {

enum class JsonKind { kNull, kBoolean, kNumber, kString, kArray, kObject };

struct JsonValue {
    JsonKind kind;
    std::string_view text;  // quotes and brackets included
};

// The value at the start of a text, checked to its end, with no member name
// twice in an object; end is past it and the whitespace after it. On an
// error, no value, and error is "JSON error on line N: ..." or
// "duplicate member \"NAME\"".
struct JsonParse {
    std::optional<JsonValue> value;
    std::size_t end = 0;
    std::string error;
};
JsonParse ParseJson(std::string_view text);

// The value of an object's member, of an object that ParseJson checked.
std::optional<JsonValue> JsonMember(const JsonValue& object, std::string_view name);

// Calls visit with each item of an array that ParseJson checked, in order.
void ForEachJsonItem(const JsonValue& array, const std::function<void(const JsonValue&)>& visit);

// A string value's text, its escapes decoded to UTF-8.
std::string JsonString(const JsonValue& string);

// The number of the line that holds text[at], counting from 1.
std::string LineNumberAt(std::string_view text, std::size_t at);

}  // namespace pembake
