// The platform's calls on Windows, through the wide API.
#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// After windows.h, which they need.
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cwchar>
#include <iterator>

namespace pembake {

namespace {

std::string Utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL
    return utf8;
}

int CloseDescriptor(int fd) { return _close(fd); }

// Writes UTF-8 text to a console as UTF-16, which every console shows as it
// is, whatever its code page; bytes that are no UTF-8 show as U+FFFD.
bool WriteConsoleText(HANDLE console, std::string_view utf8) {
    while (!utf8.empty()) {
        // A piece that ends where a character does, so that none is cut in two.
        std::size_t size = std::min<std::size_t>(utf8.size(), 16 * 1024);
        while (size < utf8.size() && size > 0 && (utf8[size] & 0xC0) == 0x80) --size;
        if (size == 0) size = std::min<std::size_t>(utf8.size(), 16 * 1024);
        const int length = static_cast<int>(size);
        std::wstring wide(static_cast<std::size_t>(
                              MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(),
                            static_cast<int>(wide.size()));
        for (std::wstring_view rest = wide; !rest.empty();) {
            DWORD written = 0;
            if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written,
                               nullptr) ||
                written == 0)
                return false;
            rest.remove_prefix(written);
        }
        utf8.remove_prefix(size);
    }
    return true;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char*[]) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::u8path(path); }

std::string Utf8Path(const std::filesystem::path& path) { return path.u8string(); }

namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether path begins with \\C\ (C being '?' or '.'), either slash standing
// for either.
bool HasDevicePrefix(const std::wstring& path, wchar_t c) {
    return path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] == c &&
           IsSlash(path[3]);
}

// The form of path that the wide API opens, whatever its length. A \\?\ path
// is passed to the file system as it is, so its forward slashes (and those of
// //?/) become back slashes; a \\.\ path is left to Windows. Any other path
// that is MAX_PATH or more once absolute is made so and given the \\?\ prefix, which lifts
// the limit where no manifest does (before Windows 10, or with long paths
// turned off).
std::wstring ApiPath(std::wstring path) {
    if (HasDevicePrefix(path, L'?')) {
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        return path;
    }
    if (path.empty() || HasDevicePrefix(path, L'.')) return path;
    // A short relative path may still be long once absolute.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0 || size <= MAX_PATH) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    if (full.size() >= 2 && IsSlash(full[0]) && IsSlash(full[1]))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring ApiPath(const std::filesystem::path& path) { return ApiPath(path.native()); }

std::wstring ApiPath(const std::string& utf8) { return ApiPath(NativePath(utf8).native()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path of the file that handle has open, links followed, in the form
// that begins with \\?\; empty when Windows cannot tell.
std::filesystem::path FinalPath(HANDLE handle) {
    // Room for the longest path at once, since Wine fails a call whose buffer
    // is too small rather than tell the size it needs.
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return std::filesystem::path(path);
}

// The tail of REPARSE_DATA_BUFFER for a symbolic link, which mingw-w64 keeps
// among the driver headers.
struct SymlinkReparseData {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteNameOffset;
    WORD substituteNameLength;
    WORD printNameOffset;
    WORD printNameLength;
    DWORD flags;
    wchar_t pathBuffer[1];
};

}  // namespace

FileFacts LookAt(const std::string& path) {
    FileFacts facts;
    // No access asked, which a device grants as readily as a file; links are
    // followed, and a folder opens too.
    const HANDLE handle = CreateFileW(ApiPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        facts.kind = missing ? FileKind::kMissing : FileKind::kUnusable;
        return facts;
    }
    // NUL, CON, COM1, CONOUT$ and \\.\ devices are character devices or pipes.
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        facts.kind = FileKind::kInPlace;
    } else if (type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        facts.kind = FileKind::kRegular;
        facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        facts.real = FinalPath(handle);
        // Wine cannot tell the final path past MAX_PATH; a file that is no
        // link is where its path says.
        if (facts.real.empty() && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            facts.real = NativePath(path);
    } else {
        facts.kind = FileKind::kUnusable;
    }
    CloseHandle(handle);
    return facts;
}

bool IsRegularFile(const std::string& path) {
    // The device namespace, where named pipes are, is not opened: opening a
    // pipe would connect to its server.
    if (path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && path[1] == path[0] &&
        (path[2] == '.' || path[2] == '?') && path[3] == path[0])
        return false;
    const HANDLE handle = CreateFileW(ApiPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return regular;
}

std::filesystem::path SymlinkTarget(const std::filesystem::path& path) {
    const HANDLE handle =
        CreateFileW(ApiPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    static_assert(sizeof(SymlinkReparseData) <= MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    union {
        SymlinkReparseData link;
        unsigned char bytes[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    } buffer{};
    DWORD size = 0;
    const bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, &buffer,
                                      sizeof buffer, &size, nullptr) != 0;
    CloseHandle(handle);
    const SymlinkReparseData& link = buffer.link;
    if (!read || size < offsetof(SymlinkReparseData, pathBuffer) ||
        link.tag != IO_REPARSE_TAG_SYMLINK)
        return {};
    const auto name = [&](WORD offset, WORD length) -> std::wstring {
        const std::size_t start = offsetof(SymlinkReparseData, pathBuffer) + offset;
        if (start + length > size) return {};
        return std::wstring(reinterpret_cast<const wchar_t*>(buffer.bytes + start),
                            length / sizeof(wchar_t));
    };
    // The print name is the path as mklink was given it; the substitute name
    // is the NT path, \??\C:\..., which the wide API spells \\?\C:\....
    std::wstring target = name(link.printNameOffset, link.printNameLength);
    if (target.empty()) {
        target = name(link.substituteNameOffset, link.substituteNameLength);
        if (target.rfind(L"\\??\\", 0) == 0) target[1] = L'\\';
    }
    if (target.empty()) return {};
    return std::filesystem::path(target);
}

namespace {

// A virus scanner or an indexer may hold a file open for a moment, without
// sharing it: what it blocks is tried again for about a second.
constexpr int kAttempts = 20;
constexpr DWORD kPause = 50;  // milliseconds

}  // namespace

FileDescriptor OpenForReading(const std::string& path) {
    const std::wstring name = ApiPath(path);
    for (int attempt = 1;; ++attempt) {
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const int fd =
                _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
            if (fd < 0) CloseHandle(handle);
            return FileDescriptor(fd);
        }
        const DWORD error = GetLastError();
        FileDescriptor failed;
        failed.inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!failed.inUse || attempt == kAttempts) return failed;
        Sleep(kPause);
    }
}

std::ptrdiff_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size) {
    const unsigned int count = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    return _read(file.fd, buffer, count);
}

namespace {

// The temporary file for the console handler, which runs in a thread of its
// own; the lock keeps it from finding a file created but not yet recorded.
wchar_t gTemporaryPath[32768];
bool gHasTemporary = false;
SRWLOCK gTemporaryLock = SRWLOCK_INIT;

BOOL WINAPI RemoveTemporaryAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&gTemporaryLock);
    if (!gHasTemporary) {
        ReleaseSRWLockExclusive(&gTemporaryLock);
        return FALSE;
    }
    DeleteFileW(gTemporaryPath);
    // As the default handler would, before the main thread can go on.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

FileDescriptor CreateTemporaryFile(const std::filesystem::path& path) {
    const std::wstring name = ApiPath(path);
    if (name.size() >= std::size(gTemporaryPath)) return FileDescriptor();
    static const bool handled = SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE) != 0;
    static_cast<void>(handled);
    AcquireSRWLockExclusive(&gTemporaryLock);
    // Shared for deletion, so that the handler can remove it while it is open.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    int fd = -1;
    if (handle != INVALID_HANDLE_VALUE) {
        fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(name.c_str());
        } else {
            wmemcpy(gTemporaryPath, name.c_str(), name.size() + 1);
            gHasTemporary = true;
        }
    }
    ReleaseSRWLockExclusive(&gTemporaryLock);
    return FileDescriptor(fd);
}

void ForgetTemporaryFile() {
    AcquireSRWLockExclusive(&gTemporaryLock);
    gHasTemporary = false;
    ReleaseSRWLockExclusive(&gTemporaryLock);
}

namespace {

// A file's age, in the 100-nanosecond units of a FILETIME, past which no live
// run can still hold it: ten minutes.
constexpr ULONGLONG kAbandonedAge = 10ull * 60 * 10'000'000;

ULONGLONG Ticks(const FILETIME& time) {
    return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

// Shared for deletion only, so that the open fails while any other handle
// reads or writes the file, as a live run's does. A run lets go of its file
// before the rename, which it tries for about a second, so a file is taken
// for abandoned only once it has not been written for far longer.
FileDescriptor OpenAbandonedFile(const std::filesystem::path& path) {
    const HANDLE handle =
        CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileDescriptor();
    BY_HANDLE_FILE_INFORMATION info{};
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & kNotAFile) != 0 ||
        Ticks(now) < Ticks(info.ftLastWriteTime) + kAbandonedAge) {
        CloseHandle(handle);
        return FileDescriptor();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return FileDescriptor(fd);
}

// A device is opened as it is: msvcrt's _O_TRUNC would ask to truncate it,
// which a device may refuse.
FileDescriptor OpenForWritingInPlace(const std::filesystem::path& path) {
    const HANDLE handle =
        CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileDescriptor();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return FileDescriptor(fd);
}

int DescriptorNamedBy(std::string_view) { return -1; }

bool WriteAll(int descriptor, std::string_view bytes) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        return WriteConsoleText(handle, bytes);
    // Standard output is in text mode, which would turn each LF into CRLF:
    // files and pipes get the bytes as they are.
    _setmode(descriptor, _O_BINARY);
    while (!bytes.empty()) {
        const unsigned int count =
            bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned int>(bytes.size());
        const int written = _write(descriptor, bytes.data(), count);
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// ReplaceFileW, in RenameOver, gives the new file the old one's attributes
// and security descriptor.
bool CopyOwnerAndPermissions(const std::filesystem::path&, const FileDescriptor&) { return true; }

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::wstring source = ApiPath(from);
    const std::wstring target = ApiPath(to);
    for (int attempt = 1;; ++attempt) {
        bool done = ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                 nullptr, nullptr) != 0;
        DWORD error = done ? ERROR_SUCCESS : GetLastError();
        // No old file to replace.
        if (!done && error == ERROR_FILE_NOT_FOUND) {
            done = MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            error = done ? ERROR_SUCCESS : GetLastError();
        }
        if (done) return true;
        const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                          error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
        if (!busy || attempt == kAttempts) return false;
        Sleep(kPause);
    }
}

void RemoveFile(const std::filesystem::path& path) { DeleteFileW(ApiPath(path).c_str()); }

// Windows's file systems take 255 UTF-16 units, and no name has more of them
// than it has bytes of UTF-8.
std::size_t LongestFileName(const std::filesystem::path&) { return 255; }

FileDescriptor::~FileDescriptor() { Close(); }

bool FileDescriptor::Close() {
    if (fd < 0) return true;
    const bool closed = CloseDescriptor(fd) == 0;
    fd = -1;
    return closed;
}

}  // namespace pembake
