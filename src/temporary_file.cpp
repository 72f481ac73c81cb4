#include "temporary_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "platform.h"
#include "text_helpers.h"

namespace fs = std::filesystem;

namespace pembake {
namespace {

constexpr std::string_view kTemporaryMarker = ".pembake-";

// Sixteen hex digits that no other run, now or later, is likely to draw.
std::string UniqueSuffix() {
    std::uint64_t bits = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::random_device device;
    bits ^= static_cast<std::uint64_t>(device()) << 32 | device();
    std::string digits(16, '0');
    for (char& digit : digits) {
        digit = "0123456789abcdef"[bits >> 60];
        bits <<= 4;
    }
    return digits;
}

// ".NAME.pembake-" and a unique suffix. NAME is cut short, never inside a
// UTF-8 sequence, when the whole would be longer than the longest file name.
std::string TemporaryName(std::string_view name, std::size_t longest) {
    const std::string suffix = std::string(kTemporaryMarker) + UniqueSuffix();
    const std::size_t room = longest > suffix.size() + 1 ? longest - suffix.size() - 1 : 0;
    std::size_t size = std::min(name.size(), room);
    // A continuation byte, 10xxxxxx, does not begin a character.
    while (size > 0 && size < name.size() &&
           (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80)
        --size;
    return "." + std::string(name.substr(0, size)) + suffix;
}

// Whether entry is a temporary file's name for name, as this or an earlier
// version of pembake gives it: its cut-short name comes within a UTF-8
// sequence of the longest file name.
bool IsTemporaryNameOf(std::string_view entry, std::string_view name, std::size_t longest) {
    const std::size_t marker = entry.rfind(kTemporaryMarker);
    if (!StartsWith(entry, ".") || marker == std::string_view::npos || marker < 2) return false;
    const std::string_view part = entry.substr(1, marker - 1);
    return part == name || (StartsWith(name, part) && entry.size() + 4 > longest);
}

// Whether the file's bytes, as far as start goes, are those of start: an
// empty file, or a header that a run began to write.
bool BeginsLike(const FileDescriptor& file, std::string_view start) {
    std::string bytes(start.size(), '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        const std::ptrdiff_t count = ReadSome(file, bytes.data() + size, bytes.size() - size);
        if (count < 0) return false;
        if (count == 0) break;
        size += static_cast<std::size_t>(count);
    }
    return std::string_view(bytes).substr(0, size) == start.substr(0, size);
}

// Removes the temporary files for name in folder that runs ended by SIGKILL,
// a crash or a power cut left: those that no live run holds, and whose bytes
// are the start of a header. Anything else there, a live run's file
// included, is left alone.
void RemoveAbandonedFiles(const fs::path& folder, std::string_view name, std::size_t longest,
                          std::string_view start) {
    std::error_code error;
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (!IsTemporaryNameOf(Utf8Path(entry->path().filename()), name, longest)) continue;
        const FileDescriptor file = OpenAbandonedFile(entry->path());
        if (file.IsOpen() && BeginsLike(file, start)) RemoveFile(entry->path());
    }
}

}  // namespace

bool ReplaceFile(const fs::path& target, std::string_view text, std::string_view leftoverStart,
                 bool keepOwnerAndPermissions) {
    const fs::path folder = target.parent_path();
    const std::string name = Utf8Path(target.filename());
    const std::size_t longest = LongestFileName(folder);
    RemoveAbandonedFiles(folder, name, longest, leftoverStart);
    // A name that is taken, however unlikely, is passed for another.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path temporary = folder / NativePath(TemporaryName(name, longest));
        FileDescriptor file = CreateTemporaryFile(temporary);
        if (!file.IsOpen()) continue;
        const bool written = WriteAll(file.fd, text) &&
                             (!keepOwnerAndPermissions || CopyOwnerAndPermissions(target, file)) &&
                             file.Close();
        const bool renamed = written && RenameOver(temporary, target);
        if (!renamed) {
            file.Close();
            RemoveFile(temporary);
        }
        ForgetTemporaryFile();
        return renamed;
    }
    return false;
}

}  // namespace pembake
