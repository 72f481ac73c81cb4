#include "output_check.h"

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "output_file.h"
#include "platform.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::string_view kConstantStart = "inline constexpr std::string_view ";
constexpr std::string_view kConstantMiddle = "_data = \"";
constexpr std::string_view kConstantEnd = "\";";
constexpr std::string_view kBytesMember = "    std::array<unsigned char, 32> bytes;";
constexpr std::string_view kFingerprintStart = ": SHA256:";
constexpr std::string_view kSizeStart = "inline constexpr std::size_t AllDefaultKeysSize = ";
constexpr std::string_view kNamespaceClose = "}  // namespace ";

// What an output that pembake wrote declares, as far as --check tells it.
struct OldHeader {
    bool complete = false;  // it ends as every header ends
    std::string nameSpace;
    bool bytes = false;
    bool fingerprints = false;
    KeyList keys;
};

std::string ReadWhole(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    if (file.inUse) throw std::runtime_error(path + ": in use by another program");
    if (!file.IsOpen()) throw std::runtime_error("cannot read " + path + " to check it");
    std::string bytes;
    // On the heap: a small stack (ulimit -s 64) has no room for it.
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk.data(), chunk.size());
        if (count < 0) throw std::runtime_error("cannot read " + path + " to check it");
        if (count == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

// The text without a leading byte order mark and without the CR of each CRLF.
std::string WithoutCopyMarks(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    }
    return text;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether line is start, something and end, which do not overlap.
bool Encloses(std::string_view line, std::string_view start, std::string_view end) {
    return line.size() >= start.size() + end.size() && StartsWith(line, start) &&
           EndsWith(line, end);
}

// What line holds between start and end, which Encloses it.
std::string_view Between(std::string_view line, std::string_view start, std::string_view end) {
    return line.substr(start.size(), line.size() - start.size() - end.size());
}

OldHeader ParseHeader(std::string_view text) {
    OldHeader old;
    std::string_view last;  // the last line that is not empty
    bool namespaceFound = false;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (!line.empty()) last = line;
        if (!namespaceFound && Encloses(line, "namespace ", " {")) {
            old.nameSpace = std::string(Between(line, "namespace ", " {"));
            namespaceFound = true;
        } else if (line == kBytesMember) {
            old.bytes = true;
        } else if (StartsWith(line, "// ") &&
                   line.find(kFingerprintStart) != std::string_view::npos) {
            old.fingerprints = true;
        } else if (Encloses(line, kConstantStart, kConstantEnd)) {
            const std::string_view constant = Between(line, kConstantStart, kConstantEnd);
            const std::size_t middle = constant.find(kConstantMiddle);
            if (middle != std::string_view::npos)
                old.keys.emplace_back(constant.substr(0, middle),
                                      constant.substr(middle + kConstantMiddle.size()));
        }
    }
    const bool lastLineEnds = EndsWith(text, "\n");
    old.complete = lastLineEnds &&
                   (old.nameSpace.empty() ? StartsWith(last, kSizeStart)
                                          : last == std::string(kNamespaceClose) + old.nameSpace);
    return old;
}

std::string NamespaceText(std::string_view nameSpace) {
    return nameSpace.empty() ? "no namespace" : "namespace " + std::string(nameSpace);
}

// "what: a, b, c" for the names, or nothing when there are none.
void AddNames(std::vector<std::string>& lines, const std::string& what,
              const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string line = what + ":";
    for (std::size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + names[i];
    lines.push_back(line);
}

void AddKeyDifferences(std::vector<std::string>& lines, const KeyList& oldKeys,
                       const KeyList& keys) {
    std::unordered_map<std::string, const std::string*> oldHex;
    for (const auto& [name, hex] : oldKeys) oldHex.emplace(name, &hex);
    std::unordered_map<std::string, const std::string*> newHex;
    for (const auto& [name, hex] : keys) newHex.emplace(name, &hex);
    std::vector<std::string> added;
    std::vector<std::string> changed;
    std::vector<std::string> removed;
    for (const auto& [name, hex] : keys) {
        const auto old = oldHex.find(name);
        if (old == oldHex.end())
            added.push_back(name);
        else if (*old->second != hex)
            changed.push_back(name);
    }
    for (const auto& entry : oldKeys)
        if (newHex.count(entry.first) == 0) removed.push_back(entry.first);
    AddNames(lines, "keys added", added);
    AddNames(lines, "keys removed", removed);
    AddNames(lines, "keys changed", changed);
    if (added.empty() && removed.empty() && changed.empty() && oldKeys != keys)
        lines.push_back("the keys are in another order");
}

std::vector<std::string> HeaderDifferences(std::string_view bytes, std::string_view header,
                                           const KeyList& keys, const HeaderOptions& options) {
    if (bytes.empty()) return {"it is empty"};
    const std::string text = WithoutCopyMarks(bytes);
    if (text == header) return {};
    if (!IsPembakeHeader(text, true)) return {"it is no header that pembake wrote"};
    const OldHeader old = ParseHeader(text);
    if (!old.complete) return {"it is cut short"};
    std::vector<std::string> lines;
    if (old.nameSpace != options.nameSpace)
        lines.push_back("it declares its keys in " + NamespaceText(old.nameSpace) +
                        ", this command in " + NamespaceText(options.nameSpace));
    if (old.bytes != options.bytes)
        lines.push_back(old.bytes ? "it holds each key's bytes, which this command leaves out"
                                  : "it lacks each key's bytes, which --bytes adds");
    if (old.fingerprints != !options.fingerprints.empty())
        lines.push_back(old.fingerprints
                            ? "it holds each key's fingerprint, which this command leaves out"
                            : "it lacks each key's fingerprint, which --fingerprints adds");
    AddKeyDifferences(lines, old.keys, keys);
    if (lines.empty()) lines.push_back("its text differs from the header that this command gives");
    return lines;
}

}  // namespace

std::vector<std::string> OutputDifferences(const std::string& outputPath, std::string_view header,
                                           const KeyList& keys, const HeaderOptions& options) {
    if (outputPath == "-" || DescriptorNamedBy(outputPath) >= 0)
        return {"it is a stream that --check does not read"};
    const FileKind kind = LookAt(outputPath).kind;
    if (kind == FileKind::kMissing) return {"it does not exist"};
    if (kind != FileKind::kRegular)
        return {"it is no regular file (a device or a FIFO, say), which --check does not read"};
    return HeaderDifferences(ReadWhole(outputPath), header, keys, options);
}

}  // namespace pembake
