// A disk that fills, for a machine where the tests may not mount one: preloaded into the program, it
// becomes SQLite's default file system over the real one and refuses, with SQLITE_FULL, every write
// that would grow a file while the flag file named by GLIMMERPAD_TEST_FULL_DISK_FLAG exists. Writes
// inside a file's present length go through, as they do on a full disk.

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {

// Stands between SQLite and its former default file system: shimOpen gives each opened file the
// shim's method table, and each method finds the real file through this struct and passes the call
// on. Only shimWrite can refuse a call by itself, after asking diskFull. SQLite allocates one
// block for each file and knows it only as a sqlite3_file, so base must stay the first member for
// the casts to hold.
struct ShimFile {
    sqlite3_file base;    // the methods below
    sqlite3_file* real;   // the real file system's file, right after this struct
};

// Set once by installFullDiskVfs. The shim's functions use it without a null check, which holds
// because the shim is registered only when it was found.
sqlite3_vfs* realVfs = nullptr;
// SQLite keeps the pointer it is given at registration, so this must live as long as the process.
sqlite3_vfs shimVfs;
sqlite3_io_methods shimMethods;

// The flag's path is read from the environment once, but its existence is checked at each call, so
// a test can fill and free the disk while the program runs. With the variable unset or empty the
// disk is never full.
bool diskFull() {
    static const char* flag = std::getenv("GLIMMERPAD_TEST_FULL_DISK_FLAG");
    struct stat st {};
    return flag && *flag && ::stat(flag, &st) == 0;
}

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// Nothing is freed here: the real file lies in the block SQLite allocated for the shim's file.
int shimClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    return rc;
}
int shimRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
// With the flag set and a file of 4096 bytes, 4096 bytes at offset 0 end at 4096 and go through,
// while the same amount at offset 4096 would end at 8192 and is refused.
int shimWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = realOf(f);
    if (diskFull()) {
        sqlite3_int64 size = 0;
        // A file whose size cannot be read counts as full. A refused write is refused whole,
        // before a byte reaches the real file.
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || offset + amount > size)
            return SQLITE_FULL;
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int shimSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int shimLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int shimUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// Write-ahead logging keeps its index in shared memory. These methods pass on to the real file, so
// connections in several processes share the same index as without the shim.
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// SQLite hands in a raw block of szOsFile bytes. The front becomes the ShimFile, and the real file
// system opens its own file in the rest.
int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // One ShimFile past the start is the first byte after the struct: with two 8-byte pointers,
    // the real file begins at byte 16.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    // Clears the real file's method pointer, so that an open which fails before setting it reads
    // as null in the test below.
    std::memset(shim->real, 0, static_cast<std::size_t>(realVfs->szOsFile));
    // The name goes on as the same pointer, since SQLite may keep URI parameters behind it that a
    // copy would lose.
    const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    // A file the real system did not open has no methods: SQLite then calls no xClose either.
    shim->base.pMethods = shim->real->pMethods ? &shimMethods : nullptr;
    return rc;
}
// This and the functions below pass realVfs in place of the VFS they were called with, because the
// real functions may read their own data from that argument.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) { return realVfs->xDelete(realVfs, name, syncDir); }
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return realVfs->xAccess(realVfs, name, flags, out); }
int shimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs->xFullPathname(realVfs, name, size, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) { return realVfs->xDlOpen(realVfs, name); }
void shimDlError(sqlite3_vfs*, int size, char* out) { realVfs->xDlError(realVfs, size, out); }
// The declaration reads as a function that returns a pointer to a function, the form SQLite asks
// for in xDlSym.
void (*shimDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return realVfs->xDlSym(realVfs, handle, symbol); }
void shimDlClose(sqlite3_vfs*, void* handle) { realVfs->xDlClose(realVfs, handle); }
int shimRandomness(sqlite3_vfs*, int size, char* out) { return realVfs->xRandomness(realVfs, size, out); }
int shimSleep(sqlite3_vfs*, int micros) { return realVfs->xSleep(realVfs, micros); }
int shimCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int shimGetLastError(sqlite3_vfs*, int size, char* out) { return realVfs->xGetLastError(realVfs, size, out); }
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return realVfs->xCurrentTimeInt64(realVfs, out); }

// Runs when the library is loaded, before main, so the shim is in place before the program opens
// its first database.
__attribute__((constructor)) void installFullDiskVfs() {
    // A null name finds the default file system. This must come before the registration below, or
    // the shim would find itself and call itself without end.
    realVfs = sqlite3_vfs_find(nullptr);
    if (!realVfs)
        return;
    // Version 3 tells SQLite that the shared memory methods and the fetch pair are present. The
    // entries go by position, so their order must follow the SQLite struct.
    shimMethods = sqlite3_io_methods{3,
                                     shimClose,
                                     shimRead,
                                     shimWrite,
                                     shimTruncate,
                                     shimSync,
                                     shimFileSize,
                                     shimLock,
                                     shimUnlock,
                                     shimCheckReservedLock,
                                     shimFileControl,
                                     shimSectorSize,
                                     shimDeviceCharacteristics,
                                     shimShmMap,
                                     shimShmLock,
                                     shimShmBarrier,
                                     shimShmUnmap,
                                     shimFetch,
                                     shimUnfetch};
    // The second value is the size SQLite allocates for each file: the shim's struct plus what the
    // real system needs, as shimOpen lays them out. Version 2 ends at xCurrentTimeInt64, so the
    // three null system call entries after it are not used.
    shimVfs = sqlite3_vfs{2,
                          static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile,
                          realVfs->mxPathname,
                          nullptr,
                          "glimmerpad-full-disk",
                          nullptr,
                          shimOpen,
                          shimDelete,
                          shimAccess,
                          shimFullPathname,
                          shimDlOpen,
                          shimDlError,
                          shimDlSym,
                          shimDlClose,
                          shimRandomness,
                          shimSleep,
                          shimCurrentTime,
                          shimGetLastError,
                          shimCurrentTimeInt64,
                          nullptr,
                          nullptr,
                          nullptr};
    // The 1 makes it the default, so databases opened without naming a file system go through the
    // shim.
    sqlite3_vfs_register(&shimVfs, 1);
}

} // namespace
