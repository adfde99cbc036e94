// The operating system services the programs got from MS-DOS.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

struct DirEntry {
    std::string name;  // the whole real name, bytes as the system gives them
    bool directory = false;
    bool readOnly = false;
};

// True when the name matches the DOS mask: "*" and "?" wildcards, "*.*" matches
// every name, letters compared without regard to case.
bool matchDosMask(const std::string& name, const std::string& mask);

// Lists the folder (empty: the current one): "." and ".." first, then the other
// names in byte order; other names beginning with "." are hidden. At most
// `limit` entries. False when the folder cannot be read (out is then empty).
bool searchDirectory(const std::string& folder, const std::string& mask, std::vector<DirEntry>& out,
                     std::size_t limit);

// Opens a regular file (or a link to one) for reading in binary; nullptr on
// failure, with errno EISDIR for a folder and EINVAL for a device, FIFO or
// socket. The open never waits for a FIFO's writer.
std::FILE* openForReading(const std::string& path);

// Opens a file to be written anew, as "wb" does but without truncating it
// first; closeOverwritten then cuts off what is left of the old content.
// Rewriting a file of the same size so frees and allocates no blocks, and
// ext4 does not flush it to disk at its close as it does a file truncated to
// nothing. nullptr on failure.
std::FILE* openForOverwrite(const std::string& path);
// Flushes, cuts a regular file at the written length and closes it; false when
// a write, the cut or the close failed. Takes a null pointer as a failure.
bool closeOverwritten(std::FILE* file);

std::string currentDirectory();
bool changeDirectory(const std::string& folder);
// Full path of the running program (from /proc/self/exe).
std::string programPath();

// Splits at "/" and at "\" (unless that "\" is the trail byte of a two-byte character):
// returns the index just past the last separator, 0 when there is none.
std::size_t pathNameStart(const std::string& path);

// A file name quoted for the shell when it holds anything beyond letters, digits
// and ._+,-/ ; otherwise the name as it is.
std::string shellQuote(const std::string& name);

// Runs a command through the command interpreter: $COMSPEC "/C" command when
// COMSPEC is set and not empty, else /bin/sh -c command. The display hands the
// terminal to the child and takes it back. Waits for the child; false when the
// interpreter could not be started. `exitStatus`, when given, receives the
// child's exit status (128 + the signal number when a signal ended it).
bool runCommand(const std::string& command, int* exitStatus = nullptr);

}  // namespace platform
