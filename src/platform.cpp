#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// After windows.h, which they need.
#include <shellapi.h>
#include <winioctl.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <iterator>

namespace pembake {

#ifdef _WIN32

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
        facts.kind = missing ? FileKind::kMissing : FileKind::kInPlace;
        return facts;
    }
    // NUL, CON, COM1, CONOUT$ and \\.\ devices are character devices or pipes.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        facts.kind = FileKind::kRegular;
        facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        facts.real = FinalPath(handle);
        // Wine cannot tell the final path past MAX_PATH; a file that is no
        // link is where its path says.
        if (facts.real.empty() && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            facts.real = NativePath(path);
    } else {
        facts.kind = FileKind::kInPlace;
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

FileDescriptor OpenForReading(const std::string& path) {
    const HANDLE handle = CreateFileW(ApiPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileDescriptor();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return FileDescriptor(fd);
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
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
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
    // A virus scanner or an indexer may hold the old file open for a moment.
    constexpr int kAttempts = 20;
    constexpr DWORD kPause = 50;  // milliseconds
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

unsigned long ProcessId() { return GetCurrentProcessId(); }

#else

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {

int CloseDescriptor(int fd) { return close(fd); }

}  // namespace

std::filesystem::path NativePath(const std::string& path) { return path; }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

FileFacts LookAt(const std::string& path) {
    FileFacts facts;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status)) {
        facts.kind = FileKind::kRegular;
        facts.real = std::filesystem::canonical(path, error);
        if (error) facts.real.clear();
    } else if (status.type() == std::filesystem::file_type::not_found) {
        facts.kind = FileKind::kMissing;
    } else {
        facts.kind = FileKind::kInPlace;
    }
    return facts;
}

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::filesystem::path SymlinkTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return {};
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return {};
    return target;
}

FileDescriptor OpenForReading(const std::string& path) {
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

std::ptrdiff_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = read(file.fd, buffer, size);
        if (count >= 0 || errno != EINTR) return count;
    }
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file for the signal handler, which may only read it: the path
// is copied here before the flag is set.
char gTemporaryPath[PATH_MAX];
std::atomic<bool> gHasTemporary{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");

sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : kEndingSignals) sigaddset(&signals, number);
    return signals;
}

// Async-signal-safe: unlink, sigaction and raise. The signal stays blocked
// until the handler returns, and then ends the process.
void RemoveTemporaryAndEnd(int number) {
    if (gHasTemporary) unlink(gTemporaryPath);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
    raise(number);
}

// Once: the ending signals that the process does not ignore get the handler.
void HandleEndingSignals() {
    static bool handled = false;
    if (handled) return;
    handled = true;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_mask = EndingSignals();
    for (const int number : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
}

}  // namespace

FileDescriptor CreateTemporaryFile(const std::filesystem::path& path) {
    const std::string& name = path.native();
    if (name.size() >= sizeof gTemporaryPath) return FileDescriptor();
    HandleEndingSignals();
    // Blocked while the file is created and recorded, so that a signal finds
    // either no file or one that it removes.
    const sigset_t ending = EndingSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        std::memcpy(gTemporaryPath, name.c_str(), name.size() + 1);
        gHasTemporary = true;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return FileDescriptor(fd);
}

void ForgetTemporaryFile() { gHasTemporary = false; }

FileDescriptor OpenForWritingInPlace(const std::filesystem::path& path) {
    return FileDescriptor(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
}

int DescriptorNamedBy(std::string_view path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.substr(0, folder.size()) != folder) continue;
        const std::string_view digits = path.substr(folder.size());
        // Nine digits at most, so that the number fits an int.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return -1;
        int descriptor = 0;
        for (const char digit : digits) descriptor = descriptor * 10 + (digit - '0');
        return descriptor;
    }
    return -1;
}

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool CopyOwnerAndPermissions(const std::filesystem::path& source, const FileDescriptor& file) {
    struct stat info {};
    if (stat(source.c_str(), &info) != 0) return false;
    // Only a process that may give files away (root, say) gets this; a refusal
    // is ignored and leaves the new file the process's own, as any file it
    // creates. Before fchmod, since a change of owner clears the setuid and
    // setgid bits.
    [[maybe_unused]] const int ignored = fchown(file.fd, info.st_uid, info.st_gid);
    return fchmod(file.fd, info.st_mode & 07777) == 0;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::filesystem::path& path) { unlink(path.c_str()); }

// NAME_MAX where the file system gives none.
std::size_t LongestFileName(const std::filesystem::path& folder) {
    const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

#endif

FileDescriptor::~FileDescriptor() { Close(); }

bool FileDescriptor::Close() {
    if (fd < 0) return true;
    const bool closed = CloseDescriptor(fd) == 0;
    fd = -1;
    return closed;
}

}  // namespace pembake
