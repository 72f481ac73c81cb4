// The platform's calls on POSIX systems. Every call that a signal can
// interrupt is retried on EINTR.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace pembake {
namespace {

// Calls call until it reports anything but an interruption by a signal.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

int OpenRetried(const char* path, int flags, mode_t mode = 0) {
    return RetryOnInterrupt([&] { return open(path, flags, mode); });
}

// Linux has released the descriptor when close reports EINTR, and a retry
// then finds it gone; where the call did nothing, the retry closes it.
int CloseDescriptor(int fd) {
    if (close(fd) == 0) return 0;
    if (errno != EINTR) return -1;
    return close(fd) == 0 || errno == EBADF ? 0 : -1;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path NativePath(const std::string& path) { return path; }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

namespace {

// The real path of an existing file, links followed; empty when it cannot be
// found.
std::filesystem::path RealPath(const std::string& path) {
    for (;;) {
        char* const real = realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            std::filesystem::path result = real;
            std::free(real);
            return result;
        }
        if (errno != EINTR) return {};
    }
}

}  // namespace

FileFacts LookAt(const std::string& path) {
    FileFacts facts;
    struct stat info {};
    if (RetryOnInterrupt([&] { return stat(path.c_str(), &info); }) != 0) {
        facts.kind = errno == ENOENT ? FileKind::kMissing : FileKind::kUnusable;
        return facts;
    }
    if (S_ISREG(info.st_mode)) {
        facts.kind = FileKind::kRegular;
        facts.real = RealPath(path);
    } else if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        facts.kind = FileKind::kInPlace;
    } else {
        facts.kind = FileKind::kUnusable;
    }
    return facts;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return RetryOnInterrupt([&] { return stat(path.c_str(), &info); }) == 0 &&
           S_ISREG(info.st_mode);
}

std::filesystem::path SymlinkTarget(const std::filesystem::path& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length =
        RetryOnInterrupt([&] { return readlink(path.c_str(), target.data(), target.size()); });
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

FileDescriptor OpenForReading(const std::string& path) {
    return FileDescriptor(OpenRetried(path.c_str(), O_RDONLY | O_CLOEXEC));
}

std::ptrdiff_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size) {
    return RetryOnInterrupt([&] { return read(file.fd, buffer, size); });
}

namespace {

// The temporary file for the signal handler, which may only read it: the path
// is copied here before the flag is set. The lock descriptor holds the file's
// lock from its creation to its rename or removal, past the close of the
// descriptor that wrote it.
char gTemporaryPath[PATH_MAX];
std::atomic<bool> gHasTemporary{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");
int gLockDescriptor = -1;

// The signals whose default action ends the process, besides the real-time
// ones. SIGKILL and SIGSTOP cannot be caught; SIGXFSZ and SIGPIPE are ignored
// instead, so that a write past the file size limit fails with EFBIG, and one
// to a closed pipe with EPIPE, and is reported.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGPOLL) && defined(__linux__)
    SIGPOLL,
#endif
};

// Async-signal-safe: unlink, sigaction and raise. Every signal stays blocked
// until the handler returns, and the raised one then ends the process.
void RemoveTemporaryAndEnd(int number) {
    if (gHasTemporary) unlink(gTemporaryPath);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
    raise(number);
}

// Gives number the handler when its action is the default one: a signal that
// the process was started to ignore stays ignored, and a sanitizer's handler
// stays in place.
void HandleIfDefault(int number, void (*handler)(int)) {
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

// The signals of a failing write, ignored so that the write reports the
// failure; a handler already set stays.
void IgnoreWriteFailureSignals() {
    HandleIfDefault(SIGXFSZ, SIG_IGN);
    HandleIfDefault(SIGPIPE, SIG_IGN);
}

// Once: every ending signal removes the temporary file.
void HandleEndingSignals() {
    static bool handled = false;
    if (handled) return;
    handled = true;
    for (const int number : kEndingSignals) HandleIfDefault(number, RemoveTemporaryAndEnd);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        HandleIfDefault(number, RemoveTemporaryAndEnd);
#endif
    IgnoreWriteFailureSignals();
}

// Takes the lock of a file just created, which a run that cleans up holds
// while it removes the file; false when such a run removed it first. Where
// the file system has no locks, the file stays unlocked, and no run removes
// it while it is there.
bool StillThereOnceLocked(int fd) {
    if (RetryOnInterrupt([&] { return flock(fd, LOCK_EX); }) != 0) return true;
    struct stat info {};
    return fstat(fd, &info) == 0 && info.st_nlink > 0;
}

}  // namespace

FileDescriptor CreateTemporaryFile(const std::filesystem::path& path) {
    const std::string& name = path.native();
    if (name.size() >= sizeof gTemporaryPath) return FileDescriptor();
    HandleEndingSignals();
    // Blocked while the file is created and recorded, so that a signal finds
    // either no file or one that it removes.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &all, &previous);
    FileDescriptor file(OpenRetried(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.IsOpen()) {
        std::memcpy(gTemporaryPath, name.c_str(), name.size() + 1);
        gHasTemporary = true;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!file.IsOpen()) return file;
    gLockDescriptor = RetryOnInterrupt([&] { return fcntl(file.fd, F_DUPFD_CLOEXEC, 0); });
    if (gLockDescriptor >= 0 && StillThereOnceLocked(gLockDescriptor)) return file;
    if (gLockDescriptor < 0) RemoveFile(path);
    ForgetTemporaryFile();
    return FileDescriptor();
}

void ForgetTemporaryFile() {
    gHasTemporary = false;
    if (gLockDescriptor >= 0) CloseDescriptor(gLockDescriptor);
    gLockDescriptor = -1;
}

FileDescriptor OpenAbandonedFile(const std::filesystem::path& path) {
    FileDescriptor file(OpenRetried(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) return file;
    struct stat info {};
    const bool abandoned =
        fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        RetryOnInterrupt([&] { return flock(file.fd, LOCK_EX | LOCK_NB); }) == 0 &&
        // Checked once locked: the file is still there, and still at path.
        fstat(file.fd, &info) == 0 && info.st_nlink > 0;
    struct stat atPath {};
    if (!abandoned || RetryOnInterrupt([&] { return lstat(path.c_str(), &atPath); }) != 0 ||
        atPath.st_ino != info.st_ino || atPath.st_dev != info.st_dev)
        return FileDescriptor();
    return file;
}

FileDescriptor OpenForWritingInPlace(const std::filesystem::path& path) {
    return FileDescriptor(OpenRetried(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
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
    IgnoreWriteFailureSignals();
    while (!bytes.empty()) {
        const ssize_t written =
            RetryOnInterrupt([&] { return write(descriptor, bytes.data(), bytes.size()); });
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool CopyOwnerAndPermissions(const std::filesystem::path& source, const FileDescriptor& file) {
    struct stat info {};
    if (RetryOnInterrupt([&] { return stat(source.c_str(), &info); }) != 0) return false;
    // Only a process that may give files away (root, say) gets this; a refusal
    // is ignored and leaves the new file the process's own, as any file it
    // creates. Before fchmod, since a change of owner clears the setuid and
    // setgid bits.
    [[maybe_unused]] const int ignored =
        RetryOnInterrupt([&] { return fchown(file.fd, info.st_uid, info.st_gid); });
    return RetryOnInterrupt([&] { return fchmod(file.fd, info.st_mode & 07777); }) == 0;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return RetryOnInterrupt([&] { return rename(from.c_str(), to.c_str()); }) == 0;
}

void RemoveFile(const std::filesystem::path& path) {
    RetryOnInterrupt([&] { return unlink(path.c_str()); });
}

// NAME_MAX where the file system gives none.
std::size_t LongestFileName(const std::filesystem::path& folder) {
    const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

FileDescriptor::~FileDescriptor() { Close(); }

bool FileDescriptor::Close() {
    if (fd < 0) return true;
    const bool closed = CloseDescriptor(fd) == 0;
    fd = -1;
    return closed;
}

}  // namespace pembake
