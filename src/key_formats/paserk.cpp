/*
 * Claims a file when its first word has the shape of a PASERK header, then either takes a 32-byte
 * Ed25519 key from that word or refuses with a reason. The shape test accepts any version number
 * and any lowercase type, so unsupported or unknown kinds get a specific refusal instead of
 * falling through as NotThisFormat. Once the key has been read, the next word in the file, if
 * there is one, turns the result into a refusal.
 */
#include "key_formats/paserk.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "base64.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// The types that hold no public key, and what each one is.
struct PaserkType {
    std::string_view name;
    std::string_view what;
};
constexpr PaserkType kNotPublic[] = {
    {"secret", "secret key"},
    {"secret-wrap", "wrapped secret key"},
    {"secret-pw", "password-wrapped secret key"},
    {"local", "symmetric key"},
    {"local-wrap", "wrapped symmetric key"},
    {"local-pw", "password-wrapped symmetric key"},
    {"seal", "sealed symmetric key"},
    {"lid", "key ID"},
    {"pid", "key ID"},
    {"sid", "key ID"},
};
// The versions whose public keys are Ed25519 keys.
constexpr std::string_view kEd25519Versions[] = {"k2", "k4"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "k", the version's digits, "." and the type's lowercase letters and '-'.
std::size_t HeaderSize(std::string_view word) {
    // Index of the first character at or after `from` that `in` rejects, or word.size() when none
    // does.
    const auto end = [&](std::size_t from, auto in) {
        return static_cast<std::size_t>(std::find_if_not(word.begin() + from, word.end(), in) -
                                        word.begin());
    };
    if (!StartsWith(word, "k")) return 0;
    const std::size_t version = end(1, IsDigit);
    // The size test must precede the indexing. For "k4.public.AAAA" version is 2, the index of the
    // '.'; "k.public" stops here because it has no digits.
    if (version == 1 || version == word.size() || word[version] != '.') return 0;
    const std::size_t type =
        end(version + 1, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
    // A word that ends right after its type still counts, so a bare "k4.public" gives 9 and is
    // later refused as malformed. "k4.Public" gives 0, having no lowercase type.
    if (type == version + 1 || (type < word.size() && word[type] != '.')) return 0;
    return type;
}

bool IsPaserk(std::string_view word) { return HeaderSize(word) > 0; }

// The word must satisfy IsPaserk: with an empty header, the substr that takes the type would start
// past the end and throw.
KeyReading ReadPaserk(std::string_view word, const std::string& path) {
    const std::string_view header = word.substr(0, HeaderSize(word));
    const std::string_view version = header.substr(0, header.find('.'));
    const std::string_view type = header.substr(version.size() + 1);
    const std::string name(header);
    const auto notPublic = std::find_if(std::begin(kNotPublic), std::end(kNotPublic),
                                        [&](const PaserkType& t) { return t.name == type; });
    // Tested before the version, so "k1.secret" is reported as a secret key and not as a key of
    // the wrong version.
    if (notPublic != std::end(kNotPublic)) {
        return Refusal(
            path, "PASERK " + std::string(notPublic->what) + " (" + name + "), not a public key");
    }
    if (type != "public") return Refusal(path, "malformed PASERK (unknown type " + name + ")");
    if (std::find(std::begin(kEd25519Versions), std::end(kEd25519Versions), version) ==
        std::end(kEd25519Versions))
        return Refusal(path, "PASERK " + name + " is not an Ed25519 key");
    // The min keeps substr in range for a bare header, where header.size() + 1 is one past
    // word.size().
    const std::string_view data = word.substr(std::min(word.size(), header.size() + 1));
    const auto key =
        data.find('=') == std::string_view::npos && header.size() < word.size()
            ? DecodeStrictBase64(data, Base64Alphabet::kUrlSafe, Base64Padding::kOptional)
            : std::nullopt;
    if (!key || key->size() != Ed25519PublicKey().size())
        return Refusal(path,
                       "malformed PASERK " + name + " (not the unpadded base64url of 32 bytes)");
    return KeyAtEnd(*key);
}

}  // namespace

KeyReading ReadPaserkKey(std::string_view bytes, const std::string& path) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    // The first word alone tells, before the file is split into lines.
    const std::string_view start = TrimLeft(text);
    const auto firstEnd = std::find_if(start.begin(), start.end(), IsWhitespace);
    if (!IsPaserk(start.substr(0, static_cast<std::size_t>(firstEnd - start.begin()))))
        return NotThisFormat{};
    // Two lines suffice: the key's own and one that proves there is more. The claimed word is not
    // empty, so lines[0] exists.
    const std::vector<NumberedLine> lines = NonBlankLines(text, 2);
    const std::vector<std::string_view> words = Words(lines[0].text, 2);
    const KeyReading reading = ReadPaserk(words[0], path);
    if (std::holds_alternative<Refused>(reading)) return reading;
    // A key file holds one key, and nothing after it is silently dropped.
    std::optional<NumberedLine> extra;
    if (words.size() > 1) {
        extra = NumberedLine{lines[0].number, words[1]};
    } else if (lines.size() > 1) {
        extra = NumberedLine{lines[1].number, Words(lines[1].text, 1)[0]};
    }
    if (!extra) return reading;
    // The header alone decides, so a second word such as "k4.secret.x" also counts as another key.
    if (IsPaserk(extra->text))
        return Refusal(path, "holds more than one key; give each key a file of its own");
    return Refusal(path,
                   "line " + std::to_string(extra->number) + ": unexpected text after the key");
}

}  // namespace pembake
