/*
 * Recognizes a PuTTY private key file by its first non-blank line and refuses it; no path returns
 * a key.
 */
#include "key_formats/putty.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "text_helpers.h"

namespace pembake {
namespace {

// The first line of each version of the format that PuTTY writes today.
constexpr std::string_view kPrivateKeyFileLines[] = {"PuTTY-User-Key-File-2:",
                                                     "PuTTY-User-Key-File-3:"};

}  // namespace

KeyReading ReadPuttyKey(std::string_view bytes, const std::string& path) {
    const std::vector<NumberedLine> lines = NonBlankLines(WithoutByteOrderMark(bytes), 1);
    // The empty test comes first because the lambda reads lines[0]. The match is on the prefix, so
    // whatever follows the colon doesn't matter.
    if (lines.empty() ||
        std::none_of(std::begin(kPrivateKeyFileLines), std::end(kPrivateKeyFileLines),
                     [&](std::string_view start) { return StartsWith(lines[0].text, start); }))
        return NotThisFormat{};
    return Refusal(path, "PuTTY private key, not a public key; get the public key with: puttygen " +
                             path + " -O public-openssh");
}

}  // namespace pembake
