// The browser's file system keeps no extended attributes and reserves no
// room ahead: the calls that the savers make of them answer as a Linux file
// system without these features does, and the savers go on without them.
#include <sys/types.h>

#include <cerrno>

extern "C" {

ssize_t flistxattr(int, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
}
