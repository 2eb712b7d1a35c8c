// Loaded with LD_PRELOAD into a process that opens a save, this counts every file operation on
// the files of one folder (open, read, write, sync, truncate, rename, unlink, map) and, at the
// step it is told, kills the process there or makes that one operation fail. It sits under
// SQLite and under the store's own file code alike, so every step of saving, of the backup and
// of a recovery is a step here.
//
//   QM_FAULT_DIR    the folder whose files count (a path under it, or the folder itself)
//   QM_FAULT_AT     the step to act at, from 1; unset or 0 only counts
//   QM_FAULT_MODE   "crash" (SIGKILL before the step), "fail" (the step fails with EIO), or
//                   "flaky" (each read fails with the chance QM_FAULT_RATE per mille)
//   QM_FAULT_SEED   the random source of "flaky"
//   QM_FAULT_COUNT  a file that receives the number of steps when the process ends
//   QM_FAULT_TRACE  set: every step goes to stderr
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define MAX_FD 4096

static atomic_int ready;
static char dir[4096];
static size_t dirLength;
static long faultAt;
static int mode;  // 0 count, 1 crash, 2 fail, 3 flaky
static unsigned rate;
static atomic_ulong seed;
static int trace;
static atomic_long steps;
static atomic_char watched[MAX_FD];

static void setup(void) {
    if (atomic_load(&ready)) return;
    const char* d = getenv("QM_FAULT_DIR");
    if (d && strlen(d) < sizeof dir) {
        strcpy(dir, d);
        dirLength = strlen(dir);
        while (dirLength > 1 && dir[dirLength - 1] == '/') dir[--dirLength] = '\0';
    }
    const char* at = getenv("QM_FAULT_AT");
    faultAt = at ? atol(at) : 0;
    const char* m = getenv("QM_FAULT_MODE");
    mode = !m ? 0 : !strcmp(m, "crash") ? 1 : !strcmp(m, "fail") ? 2 : !strcmp(m, "flaky") ? 3 : 0;
    const char* r = getenv("QM_FAULT_RATE");
    rate = r ? (unsigned)atoi(r) : 100;
    const char* s = getenv("QM_FAULT_SEED");
    atomic_store(&seed, s ? strtoul(s, NULL, 10) * 2654435761u + 1 : 1);
    trace = getenv("QM_FAULT_TRACE") != NULL;
    atomic_store(&ready, 1);
}

static int under(const char* path) {
    setup();
    if (!path || dirLength == 0) return 0;
    return strncmp(path, dir, dirLength) == 0 && (path[dirLength] == '/' || path[dirLength] == 0);
}

static int isWatched(int fd) {
    return fd >= 0 && fd < MAX_FD && atomic_load(&watched[fd]);
}

static void watch(int fd, int on) {
    if (fd >= 0 && fd < MAX_FD) atomic_store(&watched[fd], (char)on);
}

static unsigned nextRandom(void) {
    unsigned long x = atomic_load(&seed), y;
    do {
        y = x * 6364136223846793005ul + 1442695040888963407ul;
    } while (!atomic_compare_exchange_weak(&seed, &x, y));
    return (unsigned)(y >> 33);
}

// One step: 0 to go on, -1 when the call is to fail (errno set).
static int step(const char* what, int isRead) {
    long n = atomic_fetch_add(&steps, 1) + 1;
    if (trace) {
        char line[128];
        int len = snprintf(line, sizeof line, "fault-shim: step %ld %s\n", n, what);
        if (len > 0) (void)!write(2, line, (size_t)len);
    }
    if (mode == 3) {
        if (isRead && nextRandom() % 1000 < rate) {
            if (trace) (void)!write(2, "fault-shim: fails\n", 18);
            errno = EIO;
            return -1;
        }
        return 0;
    }
    if (n != faultAt) return 0;
    if (mode == 1) raise(SIGKILL);
    if (mode == 2) {
        errno = EIO;
        return -1;
    }
    return 0;
}

static void* real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "fault-shim: no %s\n", name);
        abort();
    }
    return f;
}

#define REAL(name, type)           \
    static __typeof__(type) next_; \
    if (!next_) next_ = (type)real(name)

static int openedAt(int fd, const char* path) {
    if (fd >= 0 && under(path)) watch(fd, 1);
    return fd;
}

#define OPEN_BODY(name, call)                        \
    mode_t m = 0;                                    \
    if (flags & (O_CREAT | O_TMPFILE)) {             \
        va_list ap;                                  \
        va_start(ap, flags);                         \
        m = (mode_t)va_arg(ap, int);                 \
        va_end(ap);                                  \
    }                                                \
    if (under(path) && step(name, 1) < 0) return -1; \
    return openedAt(call, path)

int open(const char* path, int flags, ...) {
    REAL("open", int (*)(const char*, int, ...));
    OPEN_BODY("open", next_(path, flags, m));
}

int open64(const char* path, int flags, ...) {
    REAL("open64", int (*)(const char*, int, ...));
    OPEN_BODY("open", next_(path, flags, m));
}

int openat(int at, const char* path, int flags, ...) {
    REAL("openat", int (*)(int, const char*, int, ...));
    OPEN_BODY("openat", next_(at, path, flags, m));
}

int openat64(int at, const char* path, int flags, ...) {
    REAL("openat64", int (*)(int, const char*, int, ...));
    OPEN_BODY("openat", next_(at, path, flags, m));
}

// The fortified entry points a build with _FORTIFY_SOURCE calls instead.
int __open_2(const char* path, int flags) {
    REAL("__open_2", int (*)(const char*, int));
    if (under(path) && step("open", 1) < 0) return -1;
    return openedAt(next_(path, flags), path);
}

int __open64_2(const char* path, int flags) {
    REAL("__open64_2", int (*)(const char*, int));
    if (under(path) && step("open", 1) < 0) return -1;
    return openedAt(next_(path, flags), path);
}

int close(int fd) {
    REAL("close", int (*)(int));
    watch(fd, 0);
    return next_(fd);
}

#define FD_STEP(name, isRead) \
    if (isWatched(fd) && step(name, isRead) < 0) return -1

ssize_t read(int fd, void* buf, size_t count) {
    REAL("read", ssize_t(*)(int, void*, size_t));
    FD_STEP("read", 1);
    return next_(fd, buf, count);
}

ssize_t pread(int fd, void* buf, size_t count, off_t at) {
    REAL("pread", ssize_t(*)(int, void*, size_t, off_t));
    FD_STEP("pread", 1);
    return next_(fd, buf, count, at);
}

ssize_t pread64(int fd, void* buf, size_t count, off_t at) {
    REAL("pread64", ssize_t(*)(int, void*, size_t, off_t));
    FD_STEP("pread", 1);
    return next_(fd, buf, count, at);
}

ssize_t __read_chk(int fd, void* buf, size_t count, size_t size) {
    REAL("__read_chk", ssize_t(*)(int, void*, size_t, size_t));
    FD_STEP("read", 1);
    return next_(fd, buf, count, size);
}

ssize_t __pread64_chk(int fd, void* buf, size_t count, off_t at, size_t size) {
    REAL("__pread64_chk", ssize_t(*)(int, void*, size_t, off_t, size_t));
    FD_STEP("pread", 1);
    return next_(fd, buf, count, at, size);
}

ssize_t readv(int fd, const struct iovec* iov, int n) {
    REAL("readv", ssize_t(*)(int, const struct iovec*, int));
    FD_STEP("readv", 1);
    return next_(fd, iov, n);
}

ssize_t write(int fd, const void* buf, size_t count) {
    REAL("write", ssize_t(*)(int, const void*, size_t));
    FD_STEP("write", 0);
    return next_(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t at) {
    REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t));
    FD_STEP("pwrite", 0);
    return next_(fd, buf, count, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t at) {
    REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off_t));
    FD_STEP("pwrite", 0);
    return next_(fd, buf, count, at);
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
    REAL("writev", ssize_t(*)(int, const struct iovec*, int));
    FD_STEP("writev", 0);
    return next_(fd, iov, n);
}

int fsync(int fd) {
    REAL("fsync", int (*)(int));
    FD_STEP("fsync", 0);
    return next_(fd);
}

int fdatasync(int fd) {
    REAL("fdatasync", int (*)(int));
    FD_STEP("fdatasync", 0);
    return next_(fd);
}

int ftruncate(int fd, off_t length) {
    REAL("ftruncate", int (*)(int, off_t));
    FD_STEP("ftruncate", 0);
    return next_(fd, length);
}

int ftruncate64(int fd, off_t length) {
    REAL("ftruncate64", int (*)(int, off_t));
    FD_STEP("ftruncate", 0);
    return next_(fd, length);
}

#define MMAP_BODY                                                \
    if (isWatched(fd) && step("mmap", 0) < 0) return MAP_FAILED; \
    return next_(addr, length, prot, flags, fd, at)

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t at) {
    REAL("mmap", void* (*)(void*, size_t, int, int, int, off_t));
    MMAP_BODY;
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t at) {
    REAL("mmap64", void* (*)(void*, size_t, int, int, int, off_t));
    MMAP_BODY;
}

int rename(const char* from, const char* to) {
    REAL("rename", int (*)(const char*, const char*));
    if ((under(from) || under(to)) && step("rename", 0) < 0) return -1;
    return next_(from, to);
}

int renameat(int fromAt, const char* from, int toAt, const char* to) {
    REAL("renameat", int (*)(int, const char*, int, const char*));
    if ((under(from) || under(to)) && step("rename", 0) < 0) return -1;
    return next_(fromAt, from, toAt, to);
}

int unlink(const char* path) {
    REAL("unlink", int (*)(const char*));
    if (under(path) && step("unlink", 0) < 0) return -1;
    return next_(path);
}

int unlinkat(int at, const char* path, int flags) {
    REAL("unlinkat", int (*)(int, const char*, int));
    if (under(path) && step("unlink", 0) < 0) return -1;
    return next_(at, path, flags);
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("QM_FAULT_COUNT");
    if (!path) return;
    FILE* out = fopen(path, "w");
    if (!out) return;
    fprintf(out, "%ld\n", atomic_load(&steps));
    fclose(out);
}
