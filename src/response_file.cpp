#include "response_file.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "key_text.h"
#include "platform.h"
#include "text_helpers.h"

namespace pembake {
namespace {

// Read as a key file is, so that a folder or an unreadable file fails alike.
std::string ReadResponseFile(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    if (!file.IsOpen()) throw std::runtime_error("Cannot open: " + path);
    std::string bytes;
    // On the heap: a small stack (ulimit -s 64) has no room for it.
    std::vector<char> chunk(65536);
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk.data(), chunk.size());
        if (count < 0) throw std::runtime_error("Cannot open: " + path);
        if (count == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

// Refuses a response file that is not UTF-8, as paths are: UTF-16, which
// PowerShell 5's '>' writes, or a line in a legacy code page, which cmd's
// "dir /b >" writes.
void CheckEncoding(const std::string& path, std::string_view bytes) {
    if (BeginsLikeUtf16(bytes))
        throw std::runtime_error(path + ": response file in UTF-16; it must be UTF-8");
    std::string_view rest = WithoutByteOrderMark(bytes);
    std::size_t number = 0;
    while (const auto line = TakeNonBlankLine(rest, number)) {
        if (!IsUtf8(line->text))
            throw std::runtime_error(path + ": line " + std::to_string(line->number) +
                                     " is not UTF-8; a response file must be UTF-8");
    }
}

}  // namespace

std::vector<std::string> ResponseFileArguments(std::string_view text) {
    std::vector<std::string> args;
    text = WithoutByteOrderMark(text);
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) args.emplace_back(line);
    }
    return args;
}

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args) {
    std::vector<std::string> expanded;
    expanded.reserve(args.size());
    bool expanding = true;
    for (const std::string& arg : args) {
        if (arg == "--") expanding = false;
        if (!expanding || !StartsWith(arg, "@")) {
            expanded.push_back(arg);
        } else if (StartsWith(arg, "@@")) {
            expanded.push_back(arg.substr(1));
        } else if (arg == "@") {
            throw std::runtime_error("@ needs a file name: @FILE stands for the lines of FILE");
        } else {
            const std::string path = arg.substr(1);
            const std::string bytes = ReadResponseFile(path);
            CheckEncoding(path, bytes);
            const std::vector<std::string> lines = ResponseFileArguments(bytes);
            expanded.insert(expanded.end(), lines.begin(), lines.end());
        }
    }
    return expanded;
}

}  // namespace pembake
