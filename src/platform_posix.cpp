// The platform's calls on POSIX systems.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace pembake {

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

FileDescriptor::~FileDescriptor() { Close(); }

bool FileDescriptor::Close() {
    if (fd < 0) return true;
    const bool closed = CloseDescriptor(fd) == 0;
    fd = -1;
    return closed;
}

}  // namespace pembake
