#include "header_writer.h"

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

    out << kPreamble;
    for (const auto& [name, hex] : keys) {
        out << "inline constexpr std::string_view " << name << "_data = \"" << hex << "\";\n";
    }
    out << "\ninline constexpr std::array<DefaultKey, " << count << "> AllDefaultKeys = {{\n";
    for (const auto& [name, hex] : keys) {
        out << "    DefaultKey{ \"" << name << "\", " << name << "_data },\n";
    }
    out << "}};\n\n";
    out << "inline constexpr std::size_t AllDefaultKeysSize = " << count << ";\n";
}

}  // namespace pembake
