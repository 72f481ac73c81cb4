/*
 * Explains, one line of text per difference, how an existing output departs from the header that a
 * run would write; an empty list means that they match. OutputDifferences first turns away
 * streams, missing paths and whatever is no regular file, then passes the bytes from ReadWhole to
 * HeaderDifferences. That compares the whole text first and parses the old header only to say why
 * the two differ.
 */
#include "output_check.h"

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "header_reader.h"
#include "output_file.h"
#include "platform.h"
#include "text_helpers.h"

namespace pembake {
namespace {

std::string ReadWhole(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    // Tested before IsOpen, so that this message wins over the general one.
    if (file.inUse) throw std::runtime_error(path + ": in use by another program");
    if (!file.IsOpen()) throw std::runtime_error("cannot read " + path + " to check it");
    std::string bytes;
    // On the heap: a small stack (ulimit -s 64) has no room for it.
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        // A read may return fewer bytes than the chunk holds, so only a count of 0 ends the file.
        const std::ptrdiff_t count = ReadSome(file, chunk.data(), chunk.size());
        if (count < 0) throw std::runtime_error("cannot read " + path + " to check it");
        if (count == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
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

// With old keys a=1, b=2 and new keys b=3, c=4, this reports c as added, a as removed and b as
// changed.
void AddKeyDifferences(std::vector<std::string>& lines, const KeyList& oldKeys,
                       const KeyList& keys) {
    std::unordered_map<std::string, const std::string*> oldHex;
    // The maps point into the two lists instead of copying the hex, and emplace keeps the first
    // entry of a repeated name.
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
    // Order is named only when no key was added, removed or changed, since any of those makes the
    // lists unequal too.
    if (added.empty() && removed.empty() && changed.empty() && oldKeys != keys)
        lines.push_back("the keys are in another order");
}

std::vector<std::string> HeaderDifferences(std::string_view bytes, std::string_view header,
                                           const KeyList& keys, const HeaderOptions& options) {
    if (bytes.empty()) return {"it is empty"};
    const std::string text = WithoutCopyMarks(bytes);
    if (text == header) return {};
    // The bytes are those of the whole file, hence true; text that fails here never reaches
    // ParseHeader.
    if (!IsPembakeHeader(text, true)) return {"it is no header that pembake wrote"};
    const HeaderContents old = ParseHeader(text);
    if (!old.complete) return {"it is cut short"};
    std::vector<std::string> lines;
    if (old.nameSpace != options.nameSpace)
        lines.push_back("it declares its keys in " + NamespaceText(old.nameSpace) +
                        ", this command in " + NamespaceText(options.nameSpace));
    if (old.bytes != options.bytes)
        lines.push_back(old.bytes ? "it holds each key's bytes, which this command leaves out"
                                  : "it lacks each key's bytes, which --bytes adds");
    // Only presence is compared: when both sides have fingerprints but of different kinds, the
    // last line of the list covers it.
    if (old.fingerprints.empty() != options.fingerprints.empty())
        lines.push_back(!old.fingerprints.empty()
                            ? "it holds each key's fingerprint, which this command leaves out"
                            : "it lacks each key's fingerprint, which --fingerprints adds");
    AddKeyDifferences(lines, old.keys, keys);
    // The texts are known to differ here, and an empty list would tell the caller that they match.
    if (lines.empty()) lines.push_back("its text differs from the header that this command gives");
    return lines;
}

}  // namespace

std::vector<std::string> OutputDifferences(const std::string& outputPath, std::string_view header,
                                           const KeyList& keys, const HeaderOptions& options) {
    // Comes before LookAt, since /dev/stdout redirected to a file would look like a regular one.
    if (outputPath == "-" || DescriptorNamedBy(outputPath) >= 0)
        return {"it is a stream that --check does not read"};
    const FileKind kind = LookAt(outputPath).kind;
    if (kind == FileKind::kMissing) return {"it does not exist"};
    if (kind != FileKind::kRegular)
        return {"it is no regular file (a device or a FIFO, say), which --check does not read"};
    return HeaderDifferences(ReadWhole(outputPath), header, keys, options);
}

}  // namespace pembake
