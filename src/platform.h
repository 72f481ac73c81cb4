#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The few file operations that the standard library cannot do the same way on
// every platform: byte-exact reads that return what is at hand, descriptors
// that the process holds, exclusive creation of a file that a signal removes,
// owner and permission bits and a rename that replaces its target. Paths are
// UTF-8 everywhere; none of these functions throws.
namespace pembake {

// Owns an open file descriptor and closes it when it goes out of scope.
struct FileDescriptor {
    int fd = -1;
    // Set when an open failed because another program holds the file without
    // sharing it, which only Windows allows.
    bool inUse = false;

    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd), inUse(other.inUse) {
        other.fd = -1;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    bool IsOpen() const { return fd >= 0; }
    // Closes the file now; false when closing reported an error.
    bool Close();
};

// The arguments after the program's name, as UTF-8. On Windows they come from
// the wide command line, so that any path Windows can open comes through.
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);

// A UTF-8 path as the platform's file API wants it, and back.
std::filesystem::path NativePath(const std::string& path);
std::string Utf8Path(const std::filesystem::path& path);

// What an output path leads to, links followed, as the platform's own calls
// see it: never std::filesystem's stat, which on Windows reports no devices
// and mishandles \\?\ paths.
enum class FileKind {
    kMissing,   // nothing there: a new file is created
    kRegular,   // a regular file, replaced through a rename
    kInPlace,   // a character device, a FIFO or a socket: written in place
    kUnusable,  // a folder, anything else, or a look that failed: refused
};

struct FileFacts {
    FileKind kind = FileKind::kMissing;
    // For a regular file: the real file, links followed, where the temporary
    // file goes; empty when it cannot be found.
    std::filesystem::path real;
    // Windows's read-only attribute, which there means "do not change"; never
    // set on POSIX, where the folder's permission decides.
    bool readOnly = false;
};

FileFacts LookAt(const std::string& path);

// Whether a key path leads to a regular file, links followed, found without
// opening it: reading anything else (a FIFO, a device) may wait for a writer.
bool IsRegularFile(const std::string& path);

// The target of the symlink at path, as the link holds it; empty when path is
// no symlink.
std::filesystem::path SymlinkTarget(const std::filesystem::path& path);

// Opens an existing file, named by its UTF-8 path, for reading as bytes. The
// path is taken as a string, since building a path object for each of many
// key files costs more than the open. On Windows a file that another program
// holds without sharing it is tried again for about a second.
FileDescriptor OpenForReading(const std::string& path);

// One read call: the number of bytes read, 0 at the end of the file, or -1 on
// an error. It returns what the file has at hand, without waiting for more.
std::ptrdiff_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size);

// Creates path as a new file for writing, with the permission bits that a new
// file gets; fails when path exists, or when another run removed it as
// abandoned before it was locked. Until ForgetTemporaryFile, the file is
// locked on POSIX, and every signal whose default action ends the process
// (on Windows, Ctrl-C, Ctrl-Break and the console's closing) removes the file
// and then ends the process as it would have; SIGXFSZ is ignored, so that a
// write past the size limit fails. A signal that the process was started to
// ignore, or that has a handler already, is left as it is.
FileDescriptor CreateTemporaryFile(const std::filesystem::path& path);

// The temporary file has been renamed or removed: its lock is let go, and a
// signal leaves it alone.
void ForgetTemporaryFile();

// Opens path for reading when it is a temporary file that no live process
// holds: a regular file, no link, and on POSIX one of this user, whose lock
// it takes; on Windows one that no other handle reads or writes and that has
// not been written for ten minutes. The caller then may remove it while the
// descriptor is open.
FileDescriptor OpenAbandonedFile(const std::filesystem::path& path);

// Opens an existing file that is not a regular file (a device, a FIFO) for
// writing in place.
FileDescriptor OpenForWritingInPlace(const std::filesystem::path& path);

// The descriptor that path names, one that the process holds already: 1 for
// /dev/stdout, 2 for /dev/stderr, N for /dev/fd/N and /proc/self/fd/N; -1 for
// any other path, and for every path on Windows, where these names mean
// nothing special.
int DescriptorNamedBy(std::string_view path);

// Writes every byte to the open descriptor; false on the first failed write.
// On Windows a console gets the UTF-8 text as UTF-16, which it shows as it
// is, and files and pipes get the bytes unchanged.
bool WriteAll(int descriptor, std::string_view bytes);

// Gives the open file the permission bits of the file at source, and its
// owner and group where the process may set them.
bool CopyOwnerAndPermissions(const std::filesystem::path& source, const FileDescriptor& file);

// Renames from to to, replacing to if it exists. On Windows an existing to
// keeps its attributes and security descriptor, and a sharing violation or
// access denial (a virus scanner, an indexer holding the file) is tried again
// for about a second.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

void RemoveFile(const std::filesystem::path& path);

// The longest name, in bytes of UTF-8, that a file in folder may have.
std::size_t LongestFileName(const std::filesystem::path& folder);

}  // namespace pembake
