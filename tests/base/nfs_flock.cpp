// Preloaded into a test, makes flock() behave as Linux makes it behave on an NFS
// mount: as a lock on a byte range, which for an exclusive lock needs a file
// open for writing (EBADF otherwise). Open-file-description locks keep flock's
// own rule that two opens of one file, in one process or two, exclude each other.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

extern "C" int flock(int fd, int operation) {
    struct flock range {};
    range.l_whence = SEEK_SET;
    range.l_type = (operation & LOCK_UN) ? F_UNLCK : (operation & LOCK_EX) ? F_WRLCK : F_RDLCK;
    if (fcntl(fd, (operation & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &range) == 0)
        return 0;
    if (errno == EACCES || errno == EAGAIN)
        errno = EWOULDBLOCK;
    return -1;
}
