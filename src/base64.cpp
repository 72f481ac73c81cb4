/*
 * Turns Base64 into bytes and back, refusing text that is not the one exact spelling of its bytes.
 * Decoding looks each character up in a 256-entry table built at compile time, one table per
 * alphabet, and packs the 6-bit values into bytes through a small bit accumulator. Encoding runs
 * the same accumulator the other way. The functions share nothing but the constant tables.
 */
#include "base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pembake {
namespace {

constexpr signed char kNotInAlphabet = -1;

// The value of every byte in an alphabet whose last two digits are c62 and c63.
constexpr std::array<signed char, 256> AlphabetTable(char c62, char c63) {
    std::array<signed char, 256> values{};
    // Zero is the value of 'A', so bytes outside the alphabet need the marker before the digits
    // are entered.
    for (auto& value : values) value = kNotInAlphabet;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 62; ++i)
        values[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
    values[static_cast<unsigned char>(c62)] = 62;
    values[static_cast<unsigned char>(c63)] = 63;
    return values;
}
constexpr std::array<signed char, 256> kStandardBase64 = AlphabetTable('+', '/');
constexpr std::array<signed char, 256> kUrlSafeBase64 = AlphabetTable('-', '_');

// Feeds one 6-bit value in; a completed byte goes to out.
template <typename Bytes>
void AppendSextet(int value, std::uint32_t& accumulator, int& pendingBits, Bytes& out,
                  std::size_t& count) {
    // At most 6 bits are pending on entry, so older bits may run off the top unharmed. For "TW",
    // 19 and 22 make 1238 with 12 bits pending; 1238 >> 4 gives 77, 'M', and 4 bits stay.
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    pendingBits += 6;
    if (pendingBits >= 8) {
        pendingBits -= 8;
        out[count++] = static_cast<typename Bytes::value_type>((accumulator >> pendingBits) & 0xFF);
    }
}

}  // namespace

bool IsBase64Digit(char c) {
    return kStandardBase64[static_cast<unsigned char>(c)] != kNotInAlphabet;
}

std::optional<std::string> DecodeStrictBase64(std::string_view text, Base64Alphabet alphabet,
                                              Base64Padding padding) {
    const auto& values = alphabet == Base64Alphabet::kStandard ? kStandardBase64 : kUrlSafeBase64;
    std::size_t padded = 0;
    while (padded < 2 && padded < text.size() && text[text.size() - 1 - padded] == '=') ++padded;
    // At most two '=' are counted, so a third stays among the digits and fails the table lookup.
    if ((padded > 0 || padding == Base64Padding::kRequired) && text.size() % 4 != 0)
        return std::nullopt;
    const std::string_view digits = text.substr(0, text.size() - padded);
    // A lone digit after the groups of four carries 6 bits, too few for a byte.
    if (digits.size() % 4 == 1) return std::nullopt;

    std::string bytes(digits.size() * 3 / 4, '\0');
    std::size_t count = 0;
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (const char c : digits) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) return std::nullopt;
        AppendSextet(value, accumulator, pendingBits, bytes, count);
    }
    // Leftover bits must be zero, or two texts would give the same bytes: "QQ" is 'A', while "QR"
    // leaves a 1 in its last 4 bits and is refused.
    if ((accumulator & ((1u << pendingBits) - 1)) != 0) return std::nullopt;
    return bytes;
}

std::optional<std::string> DecodeBase64Token(std::string_view token) {
    auto bytes = DecodeStrictBase64(token, Base64Alphabet::kStandard, Base64Padding::kOptional);
    // A token that mixes the alphabets, such as one with both '+' and '_', fails both attempts.
    if (!bytes)
        bytes = DecodeStrictBase64(token, Base64Alphabet::kUrlSafe, Base64Padding::kOptional);
    return bytes;
}

std::string EncodeUnpaddedBase64(std::string_view bytes) {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;  // bits held in bits
    for (const char c : bytes) {
        // No more than 4 bits are held between bytes, so 12 are live at most and the mask drops
        // only spent ones.
        bits = (bits << 8 | static_cast<unsigned char>(c)) & 0xffff;
        count += 8;
        for (; count >= 6; count -= 6) text += kDigits[bits >> (count - 6) & 0x3f];
    }
    // Zero bits fill up the last digit: 'M' (77) gives 'T', then its last 2 bits shifted up by 4
    // give 16, 'Q'.
    if (count > 0) text += kDigits[bits << (6 - count) & 0x3f];
    return text;
}

}  // namespace pembake
