/*
 * Checks JSON text by recursive descent and hands back each value as a kind and a view of the
 * caller's text, which must outlive it. ParseValue passes an object or array to ParseChecked,
 * whose ParseContainer calls ParseValue again for each member or item. JsonMember, ForEachJsonItem
 * and JsonString run the same routines again over a value that has already passed, so they ignore
 * the parser's result. One JsonCursor carries the position and the error through a whole parse.
 */
#include "json.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "text_helpers.h"

namespace pembake {
namespace {

// A JWK is nested three deep at most (a Set, its array, the key); this is
// room for any members that a key carries, and a bound on the recursion.
constexpr int kMaxDepth = 32;

// Where the parser is in the text, and what was wrong once something is.
// Looking into a checked value again needs no duplicate check.
struct JsonCursor {
    std::string_view text;
    // Never past text.size(), which the subtraction in CodeUnit relies on.
    std::size_t at = 0;
    bool checkDuplicates = true;
    // Empty until Fail or ParseChecked sets it; a false from Take or TakeDigits alone is no error.
    std::string error;
};

// The line comes from cursor.at, so the cursor must stand at the fault before the call. It returns
// false so that a caller can return it directly.
bool Fail(JsonCursor& cursor, const std::string& what) {
    cursor.error = "JSON error on line " + LineNumberAt(cursor.text, cursor.at) + ": " + what;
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
    // The digits stand twice, so a position modulo 16 is the value in either case: 'A' is at 26,
    // and 26 % 16 is 10.
    constexpr std::string_view kDigits = "0123456789abcdef0123456789ABCDEF";
    if (cursor.text.size() - cursor.at < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (const char c : cursor.text.substr(cursor.at, 4)) {
        const std::size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        unit = unit << 4 | static_cast<std::uint32_t>(digit % 16);
    }
    // The cursor moves only once all four digits have proved good.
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
    // The two tables run in parallel: 'n' is at 5 in kEscaped, and kMeant[5] is the newline.
    if (simple != std::string_view::npos) {
        out += kMeant[simple];
        ++cursor.at;
        return true;
    }
    // Goes back to the backslash, so that the error is placed where the escape begins.
    const auto fail = [&](const char* what) {
        cursor.at = escape;
        return Fail(cursor, what);
    };
    if (!Take(cursor, 'u')) return fail("bad escape in a string");
    const auto unit = CodeUnit(cursor);
    if (!unit) return fail("bad \\u escape in a string");
    // A low surrogate is valid only as the second half of a pair, which is taken below.
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) return fail("unpaired surrogate in a string");
    if (*unit < 0xD800 || *unit > 0xDBFF) {
        AppendUtf8(*unit, out);
        return true;
    }
    std::optional<std::uint32_t> low;
    if (Take(cursor, '\\') && Take(cursor, 'u')) low = CodeUnit(cursor);
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail("unpaired surrogate in a string");
    // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200, which is 0x1F600.
    AppendUtf8(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), out);
    return true;
}

// At the opening quote; the string's text goes to out.
bool ParseString(JsonCursor& cursor, std::string& out) {
    // Steps over the quote without looking at it, so the caller must have seen it. Text is
    // appended to out, which is not cleared here.
    ++cursor.at;
    while (cursor.at < cursor.text.size()) {
        const char c = cursor.text[cursor.at];
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and be
        // refused as control characters.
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
    // The loop ends only at the end of the text, so this reports an unclosed string as an
    // unexpected end of file.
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
    // Nothing more is taken after a leading 0, so [01] leaves the 1 to ParseContainer, which
    // refuses it.
    const bool integer = Take(cursor, '0') || TakeDigits(cursor);
    // No point is fine, but one must be followed by a digit: "1." fails.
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

// FNV-1a, 32 bits: four bytes a member name, to find names given twice.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Declared ahead because it and ParseContainer call each other.
std::optional<JsonValue> ParseValue(JsonCursor& cursor, int depth);

// An object's members, each name and value in turn, or an array's items, with
// an empty name; visit returns false to stop. Fails as the parser does.
template <typename Visit>
bool ParseContainer(JsonCursor& cursor, int depth, Visit visit) {
    const bool object = cursor.text[cursor.at] == '{';
    const char close = object ? '}' : ']';
    // The outermost container has depth 0, so 32 nested ones pass and the 33rd is refused.
    if (depth == kMaxDepth)
        return Fail(cursor, "nested more than " + std::to_string(kMaxDepth) + " deep");
    ++cursor.at;
    SkipWhitespace(cursor);
    // The one place where a container may close without a value before it; after a comma a value
    // or name must follow, so [1,] fails.
    if (Take(cursor, close)) return true;
    std::string name;
    do {
        SkipWhitespace(cursor);
        // ParseString appends, so the last member's name has to go first.
        name.clear();
        if (object) {
            if (cursor.at == cursor.text.size() || cursor.text[cursor.at] != '"')
                return Unexpected(cursor);
            if (!ParseString(cursor, name)) return false;
            SkipWhitespace(cursor);
            if (!Take(cursor, ':')) return Unexpected(cursor);
        }
        const auto value = ParseValue(cursor, depth + 1);
        if (!value) return false;
        // Stopping early counts as success but leaves the cursor inside the container, so a
        // visitor whose caller still needs the position must return true to the end.
        if (!visit(name, *value)) return true;
        SkipWhitespace(cursor);
    } while (Take(cursor, ','));
    return Take(cursor, close) || Unexpected(cursor);
}

// Looks into a checked object or array again, from its opening character.
template <typename Visit>
void VisitChecked(const JsonValue& container, Visit visit) {
    // Depth starts at 0 again, so a value that passed deeper down cannot reach the limit here.
    JsonCursor cursor{container.text, 0, false, {}};
    ParseContainer(cursor, 0, visit);
}

// The first name that the object gives twice, among those whose hash another
// name shares.
std::optional<std::string> DuplicateName(const JsonValue& object,
                                         const std::vector<std::uint32_t>& sharedHashes) {
    // Names are copied only when their hash is shared, which keeps this list short for an object
    // with many members.
    std::vector<std::pair<std::uint32_t, std::string>> shared;
    VisitChecked(object, [&](const std::string& name, const JsonValue&) {
        const std::uint32_t hash = NameHash(name);
        if (std::binary_search(sharedHashes.begin(), sharedHashes.end(), hash))
            shared.emplace_back(hash, name);
        return true;
    });
    // Sorting by hash, then name, puts equal names side by side. With several duplicates, the one
    // with the lowest hash is reported, not the earliest in the text.
    std::stable_sort(shared.begin(), shared.end());
    const auto twice = std::adjacent_find(shared.begin(), shared.end());
    if (twice == shared.end()) return std::nullopt;
    return twice->second;
}

// The hashes that more than one of hashes has, sorted.
std::vector<std::uint32_t> SharedHashes(std::vector<std::uint32_t> hashes) {
    // For 5, 3, 5, 5 the sorted list is 3, 5, 5, 5 and the result is just 5. DuplicateName's
    // binary search needs this order.
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::uint32_t> shared;
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i] == hashes[i - 1] && (shared.empty() || shared.back() != hashes[i]))
            shared.push_back(hashes[i]);
    }
    return shared;
}

// At the opening '{' or '[', which is at start.
bool ParseChecked(JsonCursor& cursor, int depth, JsonKind kind, std::size_t start) {
    // Each object has its own list, so the same name in an outer and an inner object is no
    // duplicate.
    std::vector<std::uint32_t> hashes;
    const bool object = kind == JsonKind::kObject;
    const bool parsed =
        ParseContainer(cursor, depth, [&](const std::string& name, const JsonValue&) {
            if (object && cursor.checkDuplicates) hashes.push_back(NameHash(name));
            return true;
        });
    // Arrays end here too, as they collect no hashes.
    if (!parsed || hashes.size() < 2) return parsed;
    const std::vector<std::uint32_t> shared = SharedHashes(std::move(hashes));
    if (shared.empty()) return true;
    // A shared hash may be chance, so the names themselves are compared in a second pass. The
    // cursor is now past the closing bracket, so the view covers the whole object.
    const auto duplicate =
        DuplicateName(JsonValue{kind, cursor.text.substr(start, cursor.at - start)}, shared);
    if (!duplicate) return true;
    // Set without Fail, so this message has no line number.
    cursor.error = "duplicate member \"" + Printable(*duplicate) + "\"";
    return false;
}

std::optional<JsonValue> ParseValue(JsonCursor& cursor, int depth) {
    SkipWhitespace(cursor);
    if (cursor.at == cursor.text.size()) {
        Unexpected(cursor);
        return std::nullopt;
    }
    const std::size_t start = cursor.at;
    // Measures up to the cursor, so it must be called after the value has been consumed.
    const auto value = [&](JsonKind kind) {
        return JsonValue{kind, cursor.text.substr(start, cursor.at - start)};
    };
    const char c = cursor.text[cursor.at];
    if (c == '{' || c == '[') {
        const JsonKind kind = c == '{' ? JsonKind::kObject : JsonKind::kArray;
        if (!ParseChecked(cursor, depth, kind, start)) return std::nullopt;
        return value(kind);
    }
    if (c == '"') {
        // Decoded only to check it, then dropped; JsonString decodes it again when it is wanted.
        std::string text;
        if (!ParseString(cursor, text)) return std::nullopt;
        return value(JsonKind::kString);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        if (!ParseNumber(cursor)) return std::nullopt;
        return value(JsonKind::kNumber);
    }
    // Only the start is matched: "truex" leaves the x for the caller to judge.
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (StartsWith(cursor.text.substr(cursor.at), literal)) {
            cursor.at += literal.size();
            return value(literal == "null" ? JsonKind::kNull : JsonKind::kBoolean);
        }
    }
    Unexpected(cursor);
    return std::nullopt;
}

}  // namespace

JsonParse ParseJson(std::string_view text) {
    JsonCursor cursor{text, 0, true, {}};
    JsonParse parse;
    parse.value = ParseValue(cursor, 0);
    if (!parse.value) {
        parse.error = cursor.error;
        return parse;
    }
    // Text after the value is no error here; end tells the caller where it starts.
    SkipWhitespace(cursor);
    parse.end = cursor.at;
    return parse;
}

std::optional<JsonValue> JsonMember(const JsonValue& object, std::string_view name) {
    std::optional<JsonValue> found;
    VisitChecked(object, [&](const std::string& member, const JsonValue& value) {
        if (member == name) found = value;
        return !found;
    });
    return found;
}

void ForEachJsonItem(const JsonValue& array, const std::function<void(const JsonValue&)>& visit) {
    // The visitor returns true each time, so visit cannot stop the walk.
    VisitChecked(array, [&](const std::string&, const JsonValue& item) {
        visit(item);
        return true;
    });
}

// The value must be of kind kString, since its first character is skipped as the quote.
std::string JsonString(const JsonValue& string) {
    JsonCursor cursor{string.text, 0, false, {}};
    std::string text;
    ParseString(cursor, text);
    return text;
}

// Counts the newlines before at, so a newline belongs to the line it ends. at may equal the text's
// size but not exceed it.
std::string LineNumberAt(std::string_view text, std::size_t at) {
    return std::to_string(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
}

}  // namespace pembake
