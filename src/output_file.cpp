#include "output_file.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "key_intake.h"
#include "platform.h"
#include "text_helpers.h"

namespace fs = std::filesystem;

namespace pembake {
namespace {

// What one read of an existing output found.
struct OldContents {
    bool holdsPem = false;
    bool holdsOtherKey = false;  // a key file of another format
    bool equalsText = false;
};

// Key files of the formats without PEM lines are small; a larger file is not
// looked at for one.
constexpr std::size_t kLargestKeyFile = 4096;

// Where a new file at path goes: the target of path when path is a dangling
// symlink, followed through further symlinks; otherwise path itself.
fs::path NewFileTarget(fs::path path) {
    for (int step = 0; step < 40; ++step) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) break;
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

constexpr std::string_view kBeginLine = "-----BEGIN ";
constexpr std::size_t kNotAtLineStart = std::string_view::npos;

// Looks for a line that begins with kBeginLine in the next piece of a file.
// matched carries, from piece to piece, how many bytes of kBeginLine the
// current line has begun with, or kNotAtLineStart.
bool FindBeginLine(std::string_view piece, std::size_t& matched) {
    std::size_t i = 0;
    while (i < piece.size()) {
        if (matched != kNotAtLineStart) {
            if (piece[i] == kBeginLine[matched]) {
                ++i;
                if (++matched == kBeginLine.size()) return true;
                continue;
            }
            matched = kNotAtLineStart;
        }
        const std::size_t newline = piece.find('\n', i);
        if (newline == std::string_view::npos) return false;
        i = newline + 1;
        matched = 0;
    }
    return false;
}

// Reads the file once, in pieces: whether a line begins with kBeginLine,
// whether it is a key file of another format, and whether its bytes are
// exactly text. A file that cannot be read counts as none of these.
OldContents ReadOldContents(const fs::path& path, std::string_view text) {
    OldContents old;
    const FileDescriptor file = OpenForReading(Utf8Path(path));
    if (!file.IsOpen()) return old;

    bool same = true;
    std::size_t size = 0;
    std::string start;  // the first kLargestKeyFile bytes and one more
    std::size_t matched = 0;
    char chunk[64 * 1024];
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk, sizeof chunk);
        if (count < 0) return {};
        if (count == 0) break;
        const std::string_view piece(chunk, static_cast<std::size_t>(count));
        // Key files may begin with a byte order mark, which the intake skips.
        const std::string_view lines = size == 0 && StartsWith(piece, kByteOrderMark)
                                           ? piece.substr(kByteOrderMark.size())
                                           : piece;
        if (FindBeginLine(lines, matched)) {
            old.holdsPem = true;
            return old;
        }
        same = same && text.substr(std::min(size, text.size()), piece.size()) == piece;
        if (start.size() <= kLargestKeyFile)
            start.append(piece.substr(0, kLargestKeyFile + 1 - start.size()));
        size += piece.size();
    }
    old.equalsText = same && size == text.size();
    old.holdsOtherKey = !old.equalsText && size <= kLargestKeyFile && !KeyFormatOf(start).empty();
    return old;
}

std::runtime_error CannotWrite(const std::string& outputPath) {
    return std::runtime_error("cannot write to " + outputPath);
}

// Writes text to a new file beside target and renames it over target. When
// keepPermissions is set, the new file gets target's permission bits.
bool ReplaceFile(const fs::path& target, std::string_view text, bool keepPermissions) {
    const fs::path folder = target.parent_path();
    const std::string stem =
        "." + Utf8Path(target.filename()) + ".pembake-" + std::to_string(ProcessId()) + "-";
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path temporary = folder / NativePath(stem + std::to_string(attempt));
        FileDescriptor file = CreateNewFile(temporary);
        if (!file.IsOpen()) continue;
        const bool written = WriteAll(file, text) &&
                             (!keepPermissions || CopyPermissions(target, file)) && file.Close();
        if (written && RenameOver(temporary, target)) return true;
        file.Close();
        RemoveFile(temporary);
        return false;
    }
    return false;
}

bool WriteInPlace(const fs::path& target, std::string_view text) {
    FileDescriptor file = OpenForWritingInPlace(target);
    return file.IsOpen() && WriteAll(file, text) && file.Close();
}

}  // namespace

void WriteOutputFile(const std::string& outputPath, std::string_view text) {
    const fs::path path = NativePath(outputPath);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);

    bool written = false;
    if (fs::is_regular_file(status)) {
        // The real file, so that the temporary one goes beside it and a
        // symlink to it stays a symlink.
        const fs::path target = fs::canonical(path, error);
        if (error) throw CannotWrite(outputPath);
        const OldContents old = ReadOldContents(target, text);
        if (old.holdsPem) {
            throw std::runtime_error(outputPath +
                                     ": refusing to overwrite a PEM file with a header");
        }
        if (old.holdsOtherKey) {
            throw std::runtime_error(outputPath +
                                     ": refusing to overwrite a key file with a header");
        }
        if (old.equalsText) return;
        written = ReplaceFile(target, text, true);
    } else if (status.type() == fs::file_type::not_found) {
        written = ReplaceFile(NewFileTarget(path), text, false);
    } else {
        written = WriteInPlace(path, text);
    }
    if (!written) throw CannotWrite(outputPath);
}

bool FileHolds(const std::string& path, std::string_view text) {
    const FileDescriptor file = OpenForReading(path);
    if (!file.IsOpen()) return false;
    std::size_t size = 0;
    char chunk[64 * 1024];
    for (;;) {
        const std::ptrdiff_t count = ReadSome(file, chunk, sizeof chunk);
        if (count < 0) return false;
        if (count == 0) return size == text.size();
        const std::string_view piece(chunk, static_cast<std::size_t>(count));
        if (text.substr(std::min(size, text.size()), piece.size()) != piece) return false;
        size += piece.size();
    }
}

}  // namespace pembake
