#include "key_file.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "key_formats/der.h"
#include "key_formats/pem.h"
#include "key_text.h"
#include "platform.h"
#include "text_helpers.h"

namespace pembake {
namespace {

constexpr std::size_t kMaxKeyFileSize = 64 * 1024 * 1024;

}  // namespace

// Each read is one call that returns what the system has at hand.
std::string ReadKeyFile(const std::string& path) {
    const FileDescriptor file = OpenForReading(path);
    if (file.inUse) throw std::runtime_error(path + ": in use by another program");
    if (!file.IsOpen()) throw std::runtime_error("Cannot open: " + path);

    std::string bytes;
    std::size_t lineStart = 0;  // where the first line not yet looked at begins
    bool stopped = false;
    char chunk[4096];
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk, sizeof chunk);
        // A file that opened but cannot be read (a directory, an I/O error) is
        // as unusable as one that did not open; it must not pass for a file
        // without a body.
        if (count < 0) throw std::runtime_error("Cannot open: " + path);
        if (count == 0) break;
        if (bytes.size() + static_cast<std::size_t>(count) > kMaxKeyFileSize)
            throw std::runtime_error(path + ": key file larger than 64 MiB");
        // Only the new bytes can hold the end of the line that began before them.
        const std::size_t searchFrom = bytes.size();
        bytes.append(chunk, static_cast<std::size_t>(count));
        // UTF-16 is read whole, as its lines are only seen once it is converted.
        if (BeginsLikeUtf16(bytes)) continue;
        if (lineStart == 0 && StartsWith(bytes, kByteOrderMark)) lineStart = kByteOrderMark.size();

        for (std::size_t newline = bytes.find('\n', searchFrom);
             newline != std::string::npos && !stopped; newline = bytes.find('\n', lineStart)) {
            stopped =
                EndsPemReading(std::string_view(bytes).substr(lineStart, newline - lineStart));
            lineStart = newline + 1;
        }
        // A file that begins like DER is read to its end, since its bytes may
        // hold anything, an END line too.
        if (stopped && !MayBeDer(bytes)) return bytes;
    }
    return bytes;
}

}  // namespace pembake
