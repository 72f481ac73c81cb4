#include "key_formats/jwk.h"

#include <cstddef>
#include <optional>
#include <variant>

#include "base64.h"
#include "json.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::size_t kKeySize = Ed25519PublicKey().size();
// The unpadded base64url of 32 bytes.
constexpr std::size_t kXSize = 43;
constexpr std::string_view kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool IsJwkOrSet(const JsonValue& value) {
    return value.kind == JsonKind::kObject &&
           (JsonMember(value, "kty") || JsonMember(value, "keys"));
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
    const auto member = JsonMember(object, name);
    if (!member) return std::monostate{};
    if (member->kind != JsonKind::kString)
        return Malformed(path, "\"" + std::string(name) + "\" is not a string");
    return JsonString(*member);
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
    if (JsonMember(key, "d")) {
        return Refusal(path,
                       "JWK private key, not a public key; remove its \"d\" member to get the "
                       "public key");
    }
    KeyReading reading = ReadX(key, path);
    // The key id, when it is the string that RFC 7517 makes it; a kid of
    // another kind was never refused, and names nothing.
    const auto kid = JsonMember(key, "kid");
    auto* found = std::get_if<FoundKey>(&reading);
    if (found && kid && kid->kind == JsonKind::kString) found->keyId = ShownKeyId(JsonString(*kid));
    return reading;
}

// A JWK, or a JWK Set of one.
KeyReading ReadJwkOrSet(const JsonValue& root, const std::string& path) {
    if (JsonMember(root, "kty")) return ReadKeyObject(root, path);
    const JsonValue keys = *JsonMember(root, "keys");
    std::size_t count = 0;
    bool objects = true;
    std::optional<JsonValue> first;
    if (keys.kind == JsonKind::kArray) {
        ForEachJsonItem(keys, [&](const JsonValue& item) {
            objects = objects && item.kind == JsonKind::kObject;
            if (count++ == 0) first = item;
        });
    }
    if (keys.kind != JsonKind::kArray || !objects)
        return Malformed(path, "\"keys\" is not an array of objects");
    if (count == 0) return Refusal(path, "JWK Set holds no key");
    if (count > 1) return Refusal(path, "holds more than one key; give each key a file of its own");
    return ReadKeyObject(*first, path);
}

}  // namespace

KeyReading ReadJwkKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    if (!StartsWith(TrimLeft(text), "{")) return NotThisFormat{};
    const JsonParse parse = ParseJson(text);
    if (!parse.value) {
        if (!MentionsJwkMember(text)) return NotThisFormat{};
        return Malformed(path, parse.error);
    }
    if (!IsJwkOrSet(*parse.value)) return NotThisFormat{};
    const KeyReading reading = ReadJwkOrSet(*parse.value, path);
    if (std::holds_alternative<Refused>(reading) || parse.end == text.size()) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    return Refusal(path,
                   "line " + LineNumberAt(text, parse.end) + ": unexpected text after the key");
}

}  // namespace pembake
