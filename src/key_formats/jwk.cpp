#include "key_formats/jwk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// A JWK is nested three deep at most (a Set, its array, the key); this is
// room for any members that a key carries, and a bound on the recursion.
constexpr int kMaxDepth = 32;
constexpr std::size_t kKeySize = Ed25519PublicKey().size();
// The unpadded base64url of 32 bytes.
constexpr std::size_t kXSize = 43;
constexpr std::string_view kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

struct JsonValue {
    enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    std::string text;                // a string, decoded to UTF-8
    std::vector<std::string> names;  // an object's member names, in order
    std::vector<JsonValue> items;    // an array's items, or an object's member values
};

// Where the parser is in the text, and what was wrong once something is.
struct JsonCursor {
    std::string_view text;
    std::size_t at = 0;
    std::string error;
};

// Names and types from the file, fit for a one-line message.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kMaxShown)) shown += c >= ' ' && c <= '~' ? c : '?';
    return text.size() > kMaxShown ? shown + "..." : shown;
}

// The number of the line that holds text[at], counting from 1.
std::string LineAt(std::string_view text, std::size_t at) {
    return std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1);
}

bool Fail(JsonCursor& cursor, const std::string& what) {
    cursor.error = "JSON error on line " + LineAt(cursor.text, cursor.at) + ": " + what;
    return false;
}

bool Unexpected(JsonCursor& cursor) {
    if (cursor.at == cursor.text.size()) return Fail(cursor, "unexpected end of file");
    const auto c = static_cast<unsigned char>(cursor.text[cursor.at]);
    if (c > ' ' && c <= '~') return Fail(cursor, std::string("unexpected '") + char(c) + "'");
    const char kHex[] = "0123456789ABCDEF";
    return Fail(cursor, std::string("unexpected byte 0x") + kHex[c >> 4] + kHex[c & 15]);
}

// JSON's whitespace, which is less than IsWhitespace's.
void SkipWhitespace(JsonCursor& cursor) {
    while (cursor.at < cursor.text.size() &&
           std::string_view(" \t\r\n").find(cursor.text[cursor.at]) != std::string_view::npos)
        ++cursor.at;
}

// Takes c when it is next.
bool Take(JsonCursor& cursor, char c) {
    if (cursor.at == cursor.text.size() || cursor.text[cursor.at] != c) return false;
    ++cursor.at;
    return true;
}

// The four hex digits of a \u escape, after the "\u".
std::optional<std::uint32_t> CodeUnit(JsonCursor& cursor) {
    constexpr std::string_view kDigits = "0123456789abcdef0123456789ABCDEF";
    if (cursor.text.size() - cursor.at < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (const char c : cursor.text.substr(cursor.at, 4)) {
        const std::size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        unit = unit << 4 | static_cast<std::uint32_t>(digit % 16);
    }
    cursor.at += 4;
    return unit;
}

// After a backslash: one escaped character, a \u escape, or a surrogate pair
// of them.
bool ParseEscape(JsonCursor& cursor, std::string& out) {
    constexpr std::string_view kEscaped = "\"\\/bfnrt";
    constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    const std::size_t escape = cursor.at - 1;
    const std::size_t simple =
        cursor.at < cursor.text.size() ? kEscaped.find(cursor.text[cursor.at]) : kEscaped.npos;
    if (simple != std::string_view::npos) {
        out += kMeant[simple];
        ++cursor.at;
        return true;
    }
    const auto fail = [&](const char* what) {
        cursor.at = escape;
        return Fail(cursor, what);
    };
    if (!Take(cursor, 'u')) return fail("bad escape in a string");
    const auto unit = CodeUnit(cursor);
    if (!unit) return fail("bad \\u escape in a string");
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) return fail("unpaired surrogate in a string");
    if (*unit < 0xD800 || *unit > 0xDBFF) {
        AppendUtf8(*unit, out);
        return true;
    }
    std::optional<std::uint32_t> low;
    if (Take(cursor, '\\') && Take(cursor, 'u')) low = CodeUnit(cursor);
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail("unpaired surrogate in a string");
    AppendUtf8(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), out);
    return true;
}

// At the opening quote.
bool ParseString(JsonCursor& cursor, std::string& out) {
    ++cursor.at;
    while (cursor.at < cursor.text.size()) {
        const char c = cursor.text[cursor.at];
        if (static_cast<unsigned char>(c) < ' ')
            return Fail(cursor, "control character in a string");
        ++cursor.at;
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
        } else if (!ParseEscape(cursor, out)) {
            return false;
        }
    }
    return Unexpected(cursor);
}

bool TakeDigits(JsonCursor& cursor) {
    const std::size_t start = cursor.at;
    while (cursor.at < cursor.text.size() && cursor.text[cursor.at] >= '0' &&
           cursor.text[cursor.at] <= '9')
        ++cursor.at;
    return cursor.at > start;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; its value is never needed.
bool ParseNumber(JsonCursor& cursor) {
    const std::size_t start = cursor.at;
    Take(cursor, '-');
    const bool integer = Take(cursor, '0') || TakeDigits(cursor);
    const bool fraction = !Take(cursor, '.') || TakeDigits(cursor);
    bool exponent = true;
    if (Take(cursor, 'e') || Take(cursor, 'E')) {
        if (!Take(cursor, '+')) Take(cursor, '-');
        exponent = TakeDigits(cursor);
    }
    if (integer && fraction && exponent) return true;
    cursor.at = start;
    return Fail(cursor, "bad number");
}

bool ParseValue(JsonCursor& cursor, int depth, JsonValue& value);

// At the opening '[' or '{'; an object's members are a name, ':' and a value.
bool ParseContainer(JsonCursor& cursor, int depth, JsonValue& value) {
    const bool object = cursor.text[cursor.at] == '{';
    const char close = object ? '}' : ']';
    value.kind = object ? JsonValue::Kind::kObject : JsonValue::Kind::kArray;
    if (depth == kMaxDepth)
        return Fail(cursor, "nested more than " + std::to_string(kMaxDepth) + " deep");
    ++cursor.at;
    SkipWhitespace(cursor);
    if (Take(cursor, close)) return true;
    std::set<std::string> seen;
    do {
        SkipWhitespace(cursor);
        if (object) {
            if (cursor.at == cursor.text.size() || cursor.text[cursor.at] != '"')
                return Unexpected(cursor);
            std::string name;
            if (!ParseString(cursor, name)) return false;
            if (!seen.insert(name).second) {
                cursor.error = "duplicate member \"" + Printable(name) + "\"";
                return false;
            }
            value.names.push_back(std::move(name));
            SkipWhitespace(cursor);
            if (!Take(cursor, ':')) return Unexpected(cursor);
        }
        value.items.emplace_back();
        if (!ParseValue(cursor, depth + 1, value.items.back())) return false;
        SkipWhitespace(cursor);
    } while (Take(cursor, ','));
    return Take(cursor, close) || Unexpected(cursor);
}

bool ParseValue(JsonCursor& cursor, int depth, JsonValue& value) {
    SkipWhitespace(cursor);
    if (cursor.at == cursor.text.size()) return Unexpected(cursor);
    const char c = cursor.text[cursor.at];
    if (c == '{' || c == '[') return ParseContainer(cursor, depth, value);
    if (c == '"') {
        value.kind = JsonValue::Kind::kString;
        return ParseString(cursor, value.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        value.kind = JsonValue::Kind::kNumber;
        return ParseNumber(cursor);
    }
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (StartsWith(cursor.text.substr(cursor.at), literal)) {
            value.kind = literal == "null" ? JsonValue::Kind::kNull : JsonValue::Kind::kBoolean;
            cursor.at += literal.size();
            return true;
        }
    }
    return Unexpected(cursor);
}

const JsonValue* Member(const JsonValue& object, std::string_view name) {
    const auto found = std::find(object.names.begin(), object.names.end(), name);
    if (found == object.names.end()) return nullptr;
    return &object.items[static_cast<std::size_t>(found - object.names.begin())];
}

bool IsJwkOrSet(const JsonValue& value) {
    return value.kind == JsonValue::Kind::kObject &&
           (Member(value, "kty") != nullptr || Member(value, "keys") != nullptr);
}

// Whether a file that is not JSON was meant as a JWK.
bool MentionsJwkMember(std::string_view text) {
    return text.find("\"kty\"") != std::string_view::npos ||
           text.find("\"keys\"") != std::string_view::npos;
}

Refused Malformed(const std::string& path, const std::string& what) {
    return Refusal(path, "malformed JWK (" + what + ")");
}

// The string member's value; nothing when it is absent, and a refusal when it
// is no string.
std::variant<std::monostate, std::string, Refused> StringMember(const JsonValue& object,
                                                                std::string_view name,
                                                                const std::string& path) {
    const JsonValue* member = Member(object, name);
    if (member == nullptr) return std::monostate{};
    if (member->kind != JsonValue::Kind::kString)
        return Malformed(path, "\"" + std::string(name) + "\" is not a string");
    return member->text;
}

KeyReading ReadX(const JsonValue& key, const std::string& path) {
    const auto x = StringMember(key, "x", path);
    if (const auto* refused = std::get_if<Refused>(&x)) return *refused;
    if (std::holds_alternative<std::monostate>(x)) return Malformed(path, "no \"x\" member");
    const std::string& text = std::get<std::string>(x);
    if (text.find('=') != std::string::npos) return Malformed(path, "\"x\" has padding");
    if (text.find_first_not_of(kUrlSafeAlphabet) != std::string::npos)
        return Malformed(path, "\"x\" has a character outside base64url");
    if (text.size() != kXSize) {
        return Malformed(path, "\"x\" has " + std::to_string(text.size()) + " characters, not " +
                                   std::to_string(kXSize));
    }
    // The alphabet and the length are right, so only the last character's
    // spare bits can be wrong.
    const auto bytes = DecodeStrictBase64(text, Base64Alphabet::kUrlSafe, Base64Padding::kOptional);
    if (!bytes || bytes->size() != kKeySize)
        return Malformed(path, "\"x\" has bits left over in its last character");
    return KeyAtEnd(*bytes);
}

KeyReading ReadKeyObject(const JsonValue& key, const std::string& path) {
    const auto kty = StringMember(key, "kty", path);
    const auto crv = StringMember(key, "crv", path);
    for (const auto* member : {&kty, &crv}) {
        if (const auto* refused = std::get_if<Refused>(member)) return *refused;
    }
    if (std::holds_alternative<std::monostate>(kty)) return Malformed(path, "no \"kty\" member");
    const std::string& type = std::get<std::string>(kty);
    const std::string* curve = std::get_if<std::string>(&crv);
    if (type != "OKP" || curve == nullptr || *curve != "Ed25519") {
        // A type without curves, such as RSA or oct, is named alone.
        const std::string name =
            Printable(type) + (curve == nullptr ? std::string() : " " + Printable(*curve));
        return Refusal(path, "JWK of type " + name + ", not OKP Ed25519");
    }
    if (Member(key, "d") != nullptr) {
        return Refusal(path,
                       "JWK private key, not a public key; remove its \"d\" member to get the "
                       "public key");
    }
    return ReadX(key, path);
}

// A JWK, or a JWK Set of one.
KeyReading ReadJwkOrSet(const JsonValue& root, const std::string& path) {
    if (Member(root, "kty") != nullptr) return ReadKeyObject(root, path);
    const JsonValue& keys = *Member(root, "keys");
    const bool objects = std::all_of(keys.items.begin(), keys.items.end(), [](const JsonValue& v) {
        return v.kind == JsonValue::Kind::kObject;
    });
    if (keys.kind != JsonValue::Kind::kArray || !objects)
        return Malformed(path, "\"keys\" is not an array of objects");
    if (keys.items.empty()) return Refusal(path, "JWK Set holds no key");
    if (keys.items.size() > 1)
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return ReadKeyObject(keys.items.front(), path);
}

}  // namespace

KeyReading ReadJwkKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    if (!StartsWith(TrimLeft(text), "{")) return NotThisFormat{};
    JsonCursor cursor{text, 0, {}};
    JsonValue root;
    if (!ParseValue(cursor, 0, root)) {
        if (!MentionsJwkMember(text)) return NotThisFormat{};
        return Malformed(path, cursor.error);
    }
    if (!IsJwkOrSet(root)) return NotThisFormat{};
    const KeyReading reading = ReadJwkOrSet(root, path);
    SkipWhitespace(cursor);
    if (std::holds_alternative<Refused>(reading) || cursor.at == text.size()) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    return Refusal(path, "line " + LineAt(text, cursor.at) + ": unexpected text after the key");
}

}  // namespace pembake
