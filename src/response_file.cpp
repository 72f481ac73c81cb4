#include "response_file.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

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
        } else {
            const std::vector<std::string> lines =
                ResponseFileArguments(ReadResponseFile(arg.substr(1)));
            expanded.insert(expanded.end(), lines.begin(), lines.end());
        }
    }
    return expanded;
}

}  // namespace pembake
