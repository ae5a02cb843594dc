#pragma once

#include "system/Result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane::platform {

// Files and folders named by UTF-8 paths, the form in which the program keeps every path. Each
// system's backend hands the name to the system unaltered in meaning (on Windows as UTF-16, never
// through the local code page). All functions are safe on any thread.

// Whether `c` separates folder names in a path of this system ("/"; on Windows also "\").
bool IsPathSeparator(char c);

// The separator that the program puts after a folder name ("/"; on Windows "\").
char PathSeparator();

// The program's settings folder, ending with the separator: "$HOME/Corvane/" (the home folder
// from the passwd database when HOME is unset or empty); on Windows "c:\Corvane\".
std::string ProgramSettingsFolder();

// The program's arguments as UTF-8, argv[0] first. On Windows they are taken from the wide
// command line, so that names outside the local code page arrive whole.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Every operation below that can fail returns a Result: its value, or an Error whose code says
// what kind of failure it was (ErrnoError's mapping of the system's reason; on Windows the
// nearest errno value of the system's reason first, so that callers report it in the same words
// on every system) and whose message is the system's own text. The questions (IsFolder,
// SameFile, PathExists) answer false where the system cannot tell.

// A stream of the C library, closed (without a report) when it goes: close it with CloseStream
// to learn whether its last writes reached the file.
struct StreamCloser {
    void operator()(std::FILE* stream) const;
};
using FileStream = std::unique_ptr<std::FILE, StreamCloser>;

// std::fopen for a UTF-8 path; the stream is not inherited by programs started later. The error
// is ReadFailed-based for a mode that reads, WriteFailed-based for one that writes.
Result<FileStream> OpenFile(const std::string& path, const char* mode);

// Closes a stream; an error when the system reported a failure (the last writes may not have
// reached the file). The stream is gone either way.
Result<> CloseStream(FileStream stream);

// Opens a file for reading as a C runtime file descriptor (for libraries that read from one),
// not inherited by programs started later, and without waiting for a FIFO's writer or a device;
// reads from it are plain. Close it with CloseDescriptor; judge the kind of file by the
// descriptor (InspectDescriptor), not by the name.
Result<int> OpenReadDescriptor(const std::string& path);

// Deletes a file (NotFound when it was not there).
Result<> RemoveFile(const std::string& path);

// Creates one folder, the last component of `path` only, so that a mistyped folder leaves no
// trail of new folders behind; an error when it was not made (a missing parent, or the folder
// exists already). Callers that ignore the failure meet it when they write into the folder.
Result<> CreateFolder(const std::string& path);

// The bytes that the user may still write on the file system that holds the existing folder or
// file `path` (what the system keeps back for its administrator not counted).
Result<std::uint64_t> FreeSpace(const std::string& path);

// Whether `path` names an existing folder (a link to one included).
bool IsFolder(const std::string& path);

// Whether both paths name the same existing file (the same file reached by two names included).
bool SameFile(const std::string& a, const std::string& b);

// Flushes a stream and makes what it wrote durable on the disk.
Result<> SyncFile(std::FILE* stream);

// The size of the regular file behind an open stream; NotRegularFile for a FIFO or a device,
// ReadFailed when the system cannot tell.
Result<std::uint64_t> RegularFileSize(std::FILE* stream);

// Reads exactly `into.size()` bytes at `offset` of the file behind `stream`, without using the
// stream's buffer, so that several threads may read one file side by side; ReadFailed when the
// file ends before them.
Result<> ReadAt(std::FILE* stream, std::span<std::byte> into, std::uint64_t offset);

// Reads the first `into.size()` bytes of a regular file, or as many as it has; the count read.
// A folder, FIFO or device of that name is NotRegularFile and is never opened in a way that waits.
Result<std::size_t> ReadFileStart(const std::string& path, std::span<std::byte> into);

// The facts of one directory entry, as the system keeps them.
struct FileFacts {
    enum class Kind {
        Regular,
        Folder,
        Other, // a symbolic link (or on Windows another reparse point), FIFO, device or socket
    };
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    // The last modification, in seconds since 1970 and the nanoseconds of that second (on Windows
    // to a tenth of a microsecond).
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Which file it is: the same two numbers for the same file, whatever name reached it (the
    // device and inode; on Windows the volume's serial number and the file index).
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;
};

// The facts of the entry named exactly `path`: a symbolic link (or reparse point) is described
// itself, not followed. NotFound when there is no such entry.
Result<FileFacts> InspectPath(const std::string& path);

// Whether `path` names any entry at all (a dangling symbolic link included).
bool PathExists(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name.
Result<> RenameFile(const std::string& from, const std::string& to);

// Gives the file `from` the name `to` unless an entry has that name already: false then, and
// `from` keeps its name; true when renamed. The new name has reached the disk when this returns
// on Windows (write-through); on Linux SyncFolder makes it durable.
Result<bool> RenameNoReplace(const std::string& from, const std::string& to);

// Makes the entries of a folder (names just made, renamed or removed) durable on the disk, where
// the system offers that. A file system that cannot sync a folder still holds its names: that
// is no error.
Result<> SyncFolder(const std::string& path);

// A write(2)-like call: writes some of the `size` bytes at `data` and returns how many (perhaps
// fewer), or -1 with errno set. Seams for tests take this shape.
using WriteSomeCall = std::function<std::int64_t(const std::byte* data, std::size_t size)>;

// Writes all of `bytes` through `writeSome`, piece by piece, again after an interrupted call:
// the error of the first failed call (WriteFailed-based), or of a call that wrote nothing (an
// input/output error). The one loop behind every write-all of the program.
Result<> WriteAll(std::span<const std::byte> bytes, const WriteSomeCall& writeSome);

// Descriptors: files that the program reads and writes at known places itself (the temporary
// WAV file), as C runtime descriptors on every system, not inherited by programs started later,
// and shared as files are on Linux (others may read, write, rename or delete them meanwhile).
enum class OpenFor {
    CreateOrWrite, // writing; a missing file is created (rw-r--r--), an existing one kept whole
    Read,          // reading; a symbolic link (or reparse point) is refused, never followed
    Update,        // reading and writing an existing file; a link is refused, as with Read
};

// Opens `path` for `purpose`: the descriptor (a failure is WriteFailed-based for CreateOrWrite,
// ReadFailed-based otherwise).
Result<int> OpenDescriptor(const std::string& path, OpenFor purpose);

// Closes a descriptor (releasing its lock); an error when the system reported a failure (the
// last writes may not have reached the file).
Result<> CloseDescriptor(int fd);

// Takes the lock that marks the file as worked on by this descriptor, without waiting: Busy when
// another descriptor, in this or another running program, holds it. It is held until the
// descriptor closes (or the program ends). It keeps out only those who ask for it: reading and
// writing the file are not hindered.
Result<> TryLockExclusive(int fd);

// Writes all bytes at the file's position, which moves past them (WriteAll over write(2)).
Result<> WriteAll(int fd, std::span<const std::byte> bytes);

// Writes all bytes at `offset`, whatever the file's position. Where sequential writes go on
// afterwards is undefined (Windows moves the position there; Linux does not): call SeekTo before
// writing on at the position.
Result<> WriteAt(int fd, std::span<const std::byte> bytes, std::uint64_t offset);

// Cuts the file (or extends it with zero bytes) to `size` bytes; the position stays.
Result<> Truncate(int fd, std::uint64_t size);

// Puts the file's position at `offset` from its start.
Result<> SeekTo(int fd, std::uint64_t offset);

// Makes what was written through the descriptor durable on the disk (on Windows both flush the
// file whole). SyncData: the bytes and the size only (fdatasync), for sound written as it comes;
// only a failure of the disk itself (an input/output error) is an error, as a file system that
// cannot sync the file still holds what was written. SyncDescriptor: everything about the file
// too (fsync); any failure is an error.
Result<> SyncData(int fd);
Result<> SyncDescriptor(int fd);

// The facts of the file behind an open descriptor.
Result<FileFacts> InspectDescriptor(int fd);

} // namespace corvane::platform
