#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <initializer_list>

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

FileDescriptor CreateNewFile(const std::filesystem::path& path) {
    return FileDescriptor(
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE));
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
// cannot be replaced by a rename anyway.
bool CopyPermissions(const std::filesystem::path&, const FileDescriptor&) { return true; }

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::filesystem::path& path) { _wunlink(path.c_str()); }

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

FileDescriptor CreateNewFile(const std::filesystem::path& path) {
    return FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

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

bool CopyPermissions(const std::filesystem::path& source, const FileDescriptor& file) {
    struct stat info {};
    return stat(source.c_str(), &info) == 0 && fchmod(file.fd, info.st_mode & 07777) == 0;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::filesystem::path& path) { unlink(path.c_str()); }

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
