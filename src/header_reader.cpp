/*
 * Takes a generated header apart by matching lines against the fixed text around each value,
 * without parsing C++. Text goes through WithoutCopyMarks first, because ParseHeader splits at LF
 * alone and a CR left at a line's end would defeat the matches there.
 */
#include "header_reader.h"

#include <cstddef>

#include "text_helpers.h"

namespace pembake {
namespace {

// These repeat the wording in header_writer.cpp, without its line ends; a change there has to be
// made here too, or the lines are passed over.
constexpr std::string_view kConstantStart = "inline constexpr std::string_view ";
constexpr std::string_view kConstantMiddle = "_data = \"";
constexpr std::string_view kConstantEnd = "\";";
constexpr std::string_view kBytesMember = "    std::array<unsigned char, 32> bytes;";
constexpr std::string_view kCommentStart = "// ";
// After the key's name in its fingerprint's comment line.
constexpr std::string_view kFingerprintStart = ": SHA256:";
constexpr std::string_view kSizeStart = "inline constexpr std::size_t AllDefaultKeysSize = ";
constexpr std::string_view kNamespaceClose = "}  // namespace ";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether line is start, something and end, which do not overlap.
bool Encloses(std::string_view line, std::string_view start, std::string_view end) {
    // The length test keeps one character from serving both ends: "namespace {" has 11 characters,
    // but "namespace " and " {" need 12.
    return line.size() >= start.size() + end.size() && StartsWith(line, start) &&
           EndsWith(line, end);
}

// What line holds between start and end, which Encloses it.
std::string_view Between(std::string_view line, std::string_view start, std::string_view end) {
    return line.substr(start.size(), line.size() - start.size() - end.size());
}

}  // namespace

std::string WithoutCopyMarks(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before an LF goes; a lone one, or one at the very end, stays and
        // shows as a difference.
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    }
    return text;
}

HeaderContents ParseHeader(std::string_view text) {
    HeaderContents old;
    std::string_view last;  // the last line that is not empty
    bool namespaceFound = false;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (!line.empty()) last = line;
        const std::size_t fingerprint = line.find(kFingerprintStart);
        // The first namespace line decides; later ones cannot replace the name.
        if (!namespaceFound && Encloses(line, "namespace ", " {")) {
            old.nameSpace = std::string(Between(line, "namespace ", " {"));
            namespaceFound = true;
        } else if (line == kBytesMember) {
            old.bytes = true;
        } else if (StartsWith(line, kCommentStart) && fingerprint != std::string_view::npos) {
            // Skips the colon and space, so the stored note begins at "SHA256:", as
            // FingerprintNote wrote it.
            old.fingerprints.emplace_back(line.substr(fingerprint + 2));
        } else if (Encloses(line, kConstantStart, kConstantEnd)) {
            const std::string_view constant = Between(line, kConstantStart, kConstantEnd);
            // What is left reads like release_data = "d3e1..., so the text before the middle is
            // the name and the text after it the hex digits.
            const std::size_t middle = constant.find(kConstantMiddle);
            if (middle != std::string_view::npos)
                old.keys.emplace_back(constant.substr(0, middle),
                                      constant.substr(middle + kConstantMiddle.size()));
        }
    }
    const bool lastLineEnds = EndsWith(text, "\n");
    // A header cut short, even by its final newline alone, is not complete. The last line with
    // text must close the namespace found above or, without one, give the array's size.
    old.complete = lastLineEnds &&
                   (old.nameSpace.empty() ? StartsWith(last, kSizeStart)
                                          : last == std::string(kNamespaceClose) + old.nameSpace);
    return old;
}

}  // namespace pembake
