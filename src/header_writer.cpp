#include "header_writer.h"

#include <cstddef>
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
constexpr std::string_view kRecordType =
    "struct DefaultKey {\n"
    "    std::string_view name;\n"
    "    std::string_view data;\n"
    "};\n"
    "\n";
constexpr std::string_view kConstantStart = "inline constexpr std::string_view ";
constexpr std::string_view kConstantMiddle = "_data = \"";
constexpr std::string_view kConstantEnd = "\";\n";
constexpr std::string_view kArrayStart = "\ninline constexpr std::array<DefaultKey, ";
constexpr std::string_view kArrayEnd = "> AllDefaultKeys = {{\n";
constexpr std::string_view kEntryStart = "    DefaultKey{ \"";
constexpr std::string_view kEntryMiddle = "\", ";
constexpr std::string_view kEntryEnd = "_data },\n";
constexpr std::string_view kSizeStart = "}};\n\ninline constexpr std::size_t AllDefaultKeysSize = ";
constexpr std::string_view kSizeEnd = ";\n";
constexpr std::string_view kNamespaceStart = "namespace ";
constexpr std::string_view kNamespaceOpen = " {\n\n";
constexpr std::string_view kNamespaceClose = "\n}  // namespace ";

// The header's exact length, so that it is built in a single allocation.
std::size_t HeaderSize(const KeyList& keys, std::size_t countDigits, std::string_view nameSpace) {
    std::size_t size = kIncludes.size() + kRecordType.size() + kArrayStart.size() +
                       2 * countDigits + kArrayEnd.size() + kSizeStart.size() + kSizeEnd.size();
    for (const auto& [name, hex] : keys) {
        size += kConstantStart.size() + name.size() + kConstantMiddle.size() + hex.size() +
                kConstantEnd.size() + kEntryStart.size() + 2 * name.size() + kEntryMiddle.size() +
                kEntryEnd.size();
    }
    if (!nameSpace.empty()) {
        size += kNamespaceStart.size() + nameSpace.size() + kNamespaceOpen.size() +
                kNamespaceClose.size() + nameSpace.size() + 1;
    }
    return size;
}

}  // namespace

void WriteHeader(std::string& out, const KeyList& keys, std::string_view nameSpace) {
    const std::string count = std::to_string(keys.size());
    out.reserve(out.size() + HeaderSize(keys, count.size(), nameSpace));

    out += kIncludes;
    if (!nameSpace.empty()) {
        out += kNamespaceStart;
        out += nameSpace;
        out += kNamespaceOpen;
    }
    out += kRecordType;
    for (const auto& [name, hex] : keys) {
        out += kConstantStart;
        out += name;
        out += kConstantMiddle;
        out += hex;
        out += kConstantEnd;
    }
    out += kArrayStart;
    out += count;
    out += kArrayEnd;
    for (const auto& entry : keys) {
        const std::string& name = entry.first;
        out += kEntryStart;
        out += name;
        out += kEntryMiddle;
        out += name;
        out += kEntryEnd;
    }
    out += kSizeStart;
    out += count;
    out += kSizeEnd;
    if (!nameSpace.empty()) {
        out += kNamespaceClose;
        out += nameSpace;
        out += '\n';
    }
}

}  // namespace pembake
