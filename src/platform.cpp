#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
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

FileDescriptor OpenForReading(const std::string& path) {
    return FileDescriptor(_wopen(NativePath(path).c_str(), _O_RDONLY | _O_BINARY));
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
    const std::wstring& name = path.native();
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

FileDescriptor OpenForWritingInPlace(const std::filesystem::path& path) {
    return FileDescriptor(_wopen(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY));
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

// Windows keeps no permission bits beyond read-only, and a read-only file
// cannot be replaced by a rename anyway; the new file's owner is the process's.
bool CopyOwnerAndPermissions(const std::filesystem::path&, const FileDescriptor&) { return true; }

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::filesystem::path& path) { _wunlink(path.c_str()); }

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
