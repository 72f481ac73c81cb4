#include "header_writer.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace pembake {
namespace {

// The comment's dash is U+2014 EM DASH, spelled as its UTF-8 bytes so the
// output does not depend on the compiler's source or execution charset.
constexpr std::string_view kIncludes =
    "#pragma once\n"
    "\n"
    "#include <string_view>\n"
    "#include <array>\n"
    "#include <cstddef>\n"
    "\n"
    "// Auto-generated \xE2\x80\x94 do not edit\n"
    "\n";
constexpr std::string_view kRecordOpen =
    "struct DefaultKey {\n"
    "    std::string_view name;\n"
    "    std::string_view data;\n";
constexpr std::string_view kBytesMember = "    std::array<unsigned char, 32> bytes;\n";
constexpr std::string_view kRecordClose = "};\n\n";
// The other pieces, each '@' standing for a name, hex digits, a count or
// the namespace, which are inserted verbatim.
constexpr std::string_view kNamespaceOpen = "namespace @ {\n\n";
constexpr std::string_view kFingerprintLine = "// @: @\n";
constexpr std::string_view kConstantLine = "inline constexpr std::string_view @_data = \"@\";\n";
constexpr std::string_view kBytesLine =
    "inline constexpr std::array<unsigned char, 32> @_bytes = {{@}};\n";
constexpr std::string_view kArrayOpen =
    "\ninline constexpr std::array<DefaultKey, @> AllDefaultKeys = {{\n";
constexpr std::string_view kEntryLine = "    DefaultKey{ \"@\", @_data },\n";
constexpr std::string_view kEntryWithBytesLine = "    DefaultKey{ \"@\", @_data, @_bytes },\n";
constexpr std::string_view kArrayClose =
    "}};\n\ninline constexpr std::size_t AllDefaultKeysSize = @;\n";
constexpr std::string_view kNamespaceClose = "\n}  // namespace @\n";

using Values = std::initializer_list<std::string_view>;

// The key's bytes as the initializers of an array: "0xd3, 0xe1, ..., 0xc3".
std::string ByteList(std::string_view hex) {
    std::string list;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0) list += ", ";
        list += "0x";
        list += hex.substr(i, 2);
    }
    return list;
}

// Calls piece(text, values) for each piece of the header, in order.
template <typename Piece>
void ForEachPiece(const KeyList& keys, std::string_view count, const HeaderOptions& options,
                  Piece piece) {
    const std::string_view nameSpace = options.nameSpace;
    piece(kIncludes, {});
    if (!nameSpace.empty()) piece(kNamespaceOpen, {nameSpace});
    piece(kRecordOpen, {});
    if (options.bytes) piece(kBytesMember, {});
    piece(kRecordClose, {});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [name, hex] = keys[i];
        if (!options.fingerprints.empty()) piece(kFingerprintLine, {name, options.fingerprints[i]});
        piece(kConstantLine, {name, hex});
        if (options.bytes) piece(kBytesLine, {name, ByteList(hex)});
    }
    piece(kArrayOpen, {count});
    for (const auto& entry : keys) {
        const std::string& name = entry.first;
        if (options.bytes)
            piece(kEntryWithBytesLine, {name, name, name});
        else
            piece(kEntryLine, {name, name});
    }
    piece(kArrayClose, {count});
    if (!nameSpace.empty()) piece(kNamespaceClose, {nameSpace});
}

// The text with each '@' replaced by the next value.
void AppendFilled(std::string& out, std::string_view text, Values values) {
    const std::string_view* value = values.begin();
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@')) {
        out += text.substr(0, at);
        out += *value++;
        text.remove_prefix(at + 1);
    }
    out += text;
}

std::size_t FilledSize(std::string_view text, Values values) {
    std::size_t size = text.size() - values.size();
    for (const std::string_view value : values) size += value.size();
    return size;
}

}  // namespace

void WriteHeader(std::string& out, const KeyList& keys, const HeaderOptions& options) {
    const std::string count = std::to_string(keys.size());
    // The exact length first, so that the header is built in a single allocation.
    std::size_t size = out.size();
    ForEachPiece(keys, count, options,
                 [&](std::string_view text, Values values) { size += FilledSize(text, values); });
    out.reserve(size);
    ForEachPiece(keys, count, options,
                 [&](std::string_view text, Values values) { AppendFilled(out, text, values); });
}

}  // namespace pembake
