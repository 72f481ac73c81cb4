#include "header_writer.h"

#include <cstddef>
#include <string>

namespace pembake {

void WriteHeader(std::ostream& out, const KeyList& keys) {
    // The comment's dash is U+2014 EM DASH, spelled as its UTF-8 bytes so the
    // output does not depend on the compiler's source or execution charset.
    static constexpr char kPreamble[] =
        "#pragma once\n"
        "\n"
        "#include <string_view>\n"
        "#include <array>\n"
        "#include <cstddef>\n"
        "\n"
        "// Auto-generated \xE2\x80\x94 do not edit\n"
        "\n"
        "struct DefaultKey {\n"
        "    std::string_view name;\n"
        "    std::string_view data;\n"
        "};\n"
        "\n";
    const std::string count = std::to_string(keys.size());

    // The text goes out in large pieces: a stream insertion per fragment would
    // cost more than all the rest of the work per key, and the whole header at
    // once would double the memory that the key list already takes.
    constexpr std::size_t kPieceSize = 64 * 1024;
    std::string text;
    text.reserve(kPieceSize + 512);
    const auto writeText = [&] {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    };

    text += kPreamble;
    for (const auto& [name, hex] : keys) {
        text += "inline constexpr std::string_view ";
        text += name;
        text += "_data = \"";
        text += hex;
        text += "\";\n";
        if (text.size() >= kPieceSize) writeText();
    }
    text += "\ninline constexpr std::array<DefaultKey, ";
    text += count;
    text += "> AllDefaultKeys = {{\n";
    for (const auto& [name, hex] : keys) {
        text += "    DefaultKey{ \"";
        text += name;
        text += "\", ";
        text += name;
        text += "_data },\n";
        if (text.size() >= kPieceSize) writeText();
    }
    text += "}};\n\n";
    text += "inline constexpr std::size_t AllDefaultKeysSize = ";
    text += count;
    text += ";\n";
    writeText();
}

}  // namespace pembake
