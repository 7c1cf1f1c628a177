// The registry on a directory tree. Every step from the tree's base is one openat() of one name
// below an open directory, with O_NOFOLLOW, so no name can lead outside the tree.
#include "platform/linux/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Carries out registry calls as file operations and reports failures as Windows error codes.
// Opening or creating starts at the base directory, walks to the key one name at a time, checks
// the requested access and stores the descriptor in a fixed table whose slot number becomes the
// handle. Later calls turn the handle back into that descriptor, look the name up ignoring case
// and act on the entry's real spelling. The table is guarded by a mutex, but the file operations
// themselves run outside it. Intermediate descriptors are closed on the way, so a stored key owns
// exactly one.
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBadPathname = 161;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorCantOpen = 1011;
constexpr uint32_t kErrorCantRead = 1012;
constexpr uint32_t kErrorCantWrite = 1013;

// The access bits this code looks at; PermissionsFor ignores the others in a mask.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;

constexpr int kNameSize = 256;  // a key or value name: at most 255 bytes
constexpr int kPathSize = 1024;
constexpr const char kDefaultValueFile[] = "@";
constexpr const char kDefaultBase[] = "/var/lib/vespera/registry";

}  // namespace

// An empty variable counts as unset. The result is not owned by the caller and may point into the
// environment, so use it before the environment changes. OpenFromRoot asks again on each call, so
// nothing is cached.
const char* LinuxRegistryBase() {
    const char* base = std::getenv("VESPERA_REGISTRY_DIR");
    return base != nullptr && base[0] != '\0' ? base : kDefaultBase;
}

namespace {

const char* RootName(RegRoot root) {
    return root == RegRoot::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

// Translates an errno. `otherwise` is the code for the step that failed (open, read or write),
// used when the errno has no fixed translation.
uint32_t CodeOf(int error, uint32_t otherwise) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:  // a symbolic link inside the tree is not followed
        return kErrorAccessDenied;
    default: return otherwise;
    }
}

// A name that stays inside its directory: not empty, no '/', not "." or "..", and short enough.
bool IsSafeName(const char* name) {
    const size_t length = std::strlen(name);
    if (length == 0 || length >= static_cast<size_t>(kNameSize)) return false;
    if (std::strchr(name, '/') != nullptr) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Some file systems leave d_type as DT_UNKNOWN; the entry is then examined itself, without
// following a link.
bool HasType(int dirfd, const char* name, unsigned char type, bool wantDirectory) {
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        return wantDirectory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    }
    return wantDirectory ? type == DT_DIR : type == DT_REG;
}

bool IsLink(int dirfd, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_LNK;
    struct stat st;
    return fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Finds the entry of `dirfd` named `name` ignoring case, a directory or a regular file as asked,
// and copies its real name to `found` (kNameSize bytes). 0, ENOENT, ELOOP when the name is a
// symbolic link, or the errno of the failure.
int FindEntry(int dirfd, const char* name, bool wantDirectory, char* found) {
    // The exact spelling is tried first, which saves a listing and makes it win over entries that
    // differ only in case. An entry of the wrong type falls through to the listing, where another
    // spelling may still have the right one.
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (wantDirectory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) {
            std::strcpy(found, name);  // IsSafeName bounded it to kNameSize - 1
            return 0;
        }
    } else if (errno == EACCES) {
        return EACCES;  // the key may not be searched: no listing will help
    }
    // closedir closes the descriptor it was given, so the listing works on a duplicate and `dirfd`
    // stays open for the caller.
    const int listing = dup(dirfd);
    if (listing < 0) return errno;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        close(listing);
        return error;
    }
    // A duplicate shares its read position with `dirfd`. Without the rewind, a second lookup in
    // the same open key would start where the first one stopped and miss entries.
    rewinddir(dir);
    int result = ENOENT;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) != 0) continue;
        // ELOOP is only remembered: the search goes on, and a later match of the right type
        // replaces it with 0.
        if (IsLink(dirfd, entry->d_name, entry->d_type)) result = ELOOP;  // never followed
        if (!HasType(dirfd, entry->d_name, entry->d_type, wantDirectory)) continue;
        if (std::strlen(entry->d_name) >= static_cast<size_t>(kNameSize)) continue;
        std::strcpy(found, entry->d_name);
        result = 0;
        break;
    }
    closedir(dir);
    return result;
}

// Opens the key `name` below `dirfd`, creating it when asked; on success *out is its directory.
uint32_t OpenChild(int dirfd, const char* name, bool create, int* out) {
    // Each path step and the root name pass here, so no unchecked name reaches the file system
    // calls below.
    if (!IsSafeName(name)) return kErrorBadPathname;
    char found[kNameSize];
    int error = FindEntry(dirfd, name, true, found);
    if (error == ENOENT && create) {
        // EEXIST is no failure yet: another process may have made the key since the lookup. The
        // second FindEntry decides whether a directory is there now.
        if (mkdirat(dirfd, name, 0755) != 0 && errno != EEXIST)
            return CodeOf(errno, kErrorCantWrite);
        error = FindEntry(dirfd, name, true, found);
        if (error == ENOENT) error = EEXIST;  // the name is taken by a value
    }
    if (error != 0) return CodeOf(error, kErrorCantOpen);
    // The entry may have been replaced since it was looked up, so the open itself insists again on
    // a real directory and not a link.
    const int fd = openat(dirfd, found, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return CodeOf(errno, kErrorCantOpen);
    *out = fd;
    return 0;
}

// Walks the backslash-separated `subkey` down from `start` (which stays open); an empty or null
// subkey is the key itself. On success *out is the last key's directory.
uint32_t Walk(int start, const char* subkey, bool create, int* out) {
    // Working on a duplicate lets the loop close `current` at each step without touching the
    // caller's descriptor. For an empty subkey this duplicate is the result.
    int current = dup(start);
    if (current < 0) return kErrorCantOpen;
    const char* p = subkey != nullptr ? subkey : "";
    while (*p != '\0') {
        const char* end = std::strchr(p, '\\');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        char name[kNameSize];
        // Two backslashes in a row give length 0 and are refused. The upper bound keeps one byte
        // of `name` for the terminator.
        if (length == 0 || length >= sizeof name) {
            close(current);
            return kErrorBadPathname;
        }
        std::memcpy(name, p, length);
        name[length] = '\0';
        int next = -1;
        const uint32_t result = OpenChild(current, name, create, &next);
        // Closed before the result is looked at, so neither success nor failure leaks the parent.
        // Keys already created higher up stay when a later step fails.
        close(current);
        if (result != 0) return result;
        current = next;
        p += length;
        // Skips one separator. "A\B" opens A, then B; "A\" ends after A, so a single trailing
        // backslash is accepted here.
        if (*p == '\\') ++p;
    }
    *out = current;
    return 0;
}

// Creates the base directory and its parents, as mkdir -p does. Returns the errno of the last
// directory that could not be made (EACCES without the rights), 0 when none failed.
int MakeBase(const char* base) {
    char path[kPathSize];
    const size_t length = std::strlen(base);
    if (length >= sizeof path) return ENAMETOOLONG;
    std::memcpy(path, base, length + 1);
    int failure = 0;
    // Starting at 1 skips the leading slash, and going up to `length` includes the terminator, so
    // the last directory is made too. "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] != '/' && path[i] != '\0') continue;
        const char saved = path[i];
        path[i] = '\0';
        // A failure does not stop the loop, because a deeper directory may exist all the same. The
        // caller judges by whether the base opens.
        if (mkdir(path, 0755) != 0 && errno != EEXIST) failure = errno;
        path[i] = saved;
    }
    return failure;
}

// The directory permissions that an access mask asks for.
int PermissionsFor(uint32_t access) {
    int mode = 0;
    // Reading needs search permission besides read, since the value files are opened through the
    // directory. A mask of 0x0003 asks for read, write and search together.
    if ((access & (kKeyQueryValue | kKeyEnumerateSubKeys)) != 0) mode |= R_OK | X_OK;
    if ((access & (kKeySetValue | kKeyCreateSubKey)) != 0) mode |= W_OK | X_OK;
    return mode;
}

uint32_t CheckAccess(int fd, uint32_t access) {
    const int mode = PermissionsFor(access);
    // A mask without any of the four known bits asks for nothing, so the key opens without a
    // permission test.
    if (mode == 0) return 0;
    // AT_EACCESS tests the effective user and group, the ones that later opens are judged by;
    // plain faccessat would use the real ones.
    if (faccessat(fd, ".", mode, AT_EACCESS) != 0) return CodeOf(errno, kErrorCantOpen);
    return 0;
}

// The file that holds the value `name`: the default value is "@".
const char* ValueFile(const char* name) {
    return name == nullptr || name[0] == '\0' ? kDefaultValueFile : name;
}

// Succeeds only with exactly `length` bytes. A read may return fewer, so it repeats; an end of
// file before that, as when the file shrank meanwhile, is a failure.
bool ReadAll(int fd, char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Repeats after partial writes and interruptions. A length of 0 succeeds without touching `data`,
// which may then be null.
bool WriteAll(int fd, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Removes the values of a key without subkeys; 5 when it has a subkey.
uint32_t EmptyKey(int fd) {
    const int listing = dup(fd);
    if (listing < 0) return kErrorCantOpen;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return CodeOf(errno, kErrorCantOpen);
    }
    uint32_t result = 0;
    // The first pass only looks for subkeys, so a key that has one is refused before any of its
    // values is deleted.
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (HasType(fd, entry->d_name, entry->d_type, true)) {
            result = kErrorAccessDenied;
            break;
        }
    }
    // The first pass has read to the end; the second must start over to see the values.
    rewinddir(dir);
    while (result == 0) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The first failure ends the loop. Values deleted before it are gone, and the key itself
        // remains.
        if (unlinkat(fd, entry->d_name, 0) != 0) result = CodeOf(errno, kErrorCantWrite);
    }
    closedir(dir);
    return result;
}

}  // namespace

// Closes what callers still hold. It takes no lock, so no other thread may be using the registry
// by then.
LinuxRegistry::~LinuxRegistry() {
    for (OpenKey& key : keys_)
        if (key.fd >= 0) close(key.fd);
}

// Takes ownership of `fd`. Slot i becomes handle i + 1, which keeps 0 free to mean no key: slot 0
// is handle 1 and slot 63 is handle 64.
uint32_t LinuxRegistry::Hold(RegKey& out, int fd, uint32_t access) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < kMaxOpenKeys; ++i) {
        if (keys_[i].fd >= 0) continue;
        keys_[i] = {fd, access};
        out.Take(this, static_cast<Handle>(i + 1));
        return 0;
    }
    close(fd);
    return kErrorTooManyOpenFiles;
}

// The descriptor is lent: it still belongs to the table and callers must not close it. A closed
// slot holds -1, so a handle whose slot is empty is reported like one out of range.
int LinuxRegistry::KeyFd(const RegKey& key, uint32_t* access) {
    const Handle handle = key.handle();
    if (handle == 0 || handle > static_cast<Handle>(kMaxOpenKeys)) return -1;
    std::lock_guard<std::mutex> guard(lock_);
    const OpenKey& held = keys_[handle - 1];
    if (access != nullptr) *access = held.access;
    return held.fd;
}

void LinuxRegistry::CloseKey(Handle handle) {
    if (handle == 0 || handle > static_cast<Handle>(kMaxOpenKeys)) return;
    std::lock_guard<std::mutex> guard(lock_);
    OpenKey& held = keys_[handle - 1];
    if (held.fd >= 0) close(held.fd);
    // Resets the descriptor to -1, which marks the slot as free for Hold; closing the same handle
    // again then does nothing unless the slot has been reused.
    held = {};
}

uint32_t LinuxRegistry::OpenFromRoot(RegKey& out, RegRoot root, const char* subkey, uint32_t access,
                                     bool create) {
    const char* base = LinuxRegistryBase();
    const int made = create ? MakeBase(base) : 0;
    // O_NOFOLLOW is absent here, unlike in the steps below: the base may itself be a symbolic
    // link.
    const int baseFd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A base that could not be made is refused for the reason it could not (5 without the
    // rights), not for its absence that follows.
    if (baseFd < 0) return CodeOf(errno == ENOENT && made != 0 ? made : errno, kErrorCantOpen);
    int rootFd = -1;
    uint32_t result = OpenChild(baseFd, RootName(root), create, &rootFd);
    close(baseFd);
    if (result != 0) return result;
    int keyFd = -1;
    result = Walk(rootFd, subkey, create, &keyFd);
    close(rootFd);
    if (result != 0) return result;
    // Opening the directory proves only that it can be read, so the rights asked for are tested
    // now rather than at the first write.
    result = CheckAccess(keyFd, access);
    if (result != 0) {
        close(keyFd);
        return result;
    }
    return Hold(out, keyFd, access);
}

uint32_t LinuxRegistry::Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) {
    return OpenFromRoot(out, root, subkey, access, false);
}

uint32_t LinuxRegistry::Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) {
    return OpenFromRoot(out, root, subkey, access, true);
}

// Needs no particular access on the parent handle. The new key gets its own descriptor and rights
// and stays usable after the parent is closed.
uint32_t LinuxRegistry::Open(RegKey& out, const RegKey& parent, const char* subkey,
                             uint32_t access) {
    const int parentFd = KeyFd(parent, nullptr);
    if (parentFd < 0) return kErrorInvalidHandle;
    int keyFd = -1;
    uint32_t result = Walk(parentFd, subkey, false, &keyFd);
    if (result != 0) return result;
    result = CheckAccess(keyFd, access);
    if (result != 0) {
        close(keyFd);
        return result;
    }
    return Hold(out, keyFd, access);
}

uint32_t LinuxRegistry::ValueTarget(const RegKey& key, const char* name, uint32_t neededAccess,
                                    int& fd, const char*& file) {
    uint32_t access = 0;
    fd = KeyFd(key, &access);
    if (fd < 0) return kErrorInvalidHandle;
    // Tests what the handle was opened with, not what the file system would permit: a key opened
    // for reading refuses writes even to the superuser.
    if ((access & neededAccess) == 0) return kErrorAccessDenied;
    file = ValueFile(name);
    if (!IsSafeName(file)) return kErrorBadPathname;
    return 0;
}

// `size` is the buffer's capacity on entry and the value's length on return. With null `data` only
// the length is reported.
uint32_t LinuxRegistry::QueryValue(const RegKey& key, const char* name, void* data,
                                   uint32_t& size) {
    int fd = -1;
    const char* file = nullptr;
    const uint32_t target = ValueTarget(key, name, kKeyQueryValue, fd, file);
    if (target != 0) return target;
    char found[kNameSize];
    const int error = FindEntry(fd, file, false, found);
    if (error != 0) return CodeOf(error, kErrorCantRead);
    const int valueFd = openat(fd, found, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (valueFd < 0) return CodeOf(errno, kErrorCantRead);
    struct stat st;
    uint32_t result = 0;
    // The upper bound keeps the length within 32 bits for the cast below.
    if (fstat(valueFd, &st) != 0 || st.st_size < 0 || st.st_size > 0x7FFFFFFF) {
        result = kErrorCantRead;
    } else {
        const uint32_t length = static_cast<uint32_t>(st.st_size);
        if (data != nullptr && length > size) {
            result = kErrorMoreData;
        } else if (data != nullptr && !ReadAll(valueFd, static_cast<char*>(data), length)) {
            result = kErrorCantRead;
        }
        // Also set when the buffer is too small: a 10-byte value with a 4-byte buffer returns 234
        // and size 10, so the caller can retry. On a read failure `size` is left alone.
        if (result != kErrorCantRead) size = length;
    }
    close(valueFd);
    return result;
}

uint32_t LinuxRegistry::SetString(const RegKey& key, const char* name, const char* text,
                                  uint32_t length) {
    // Null text with length 0 is accepted and writes an empty value.
    if (text == nullptr && length != 0) return kErrorInvalidParameter;
    int fd = -1;
    const char* file = nullptr;
    const uint32_t target = ValueTarget(key, name, kKeySetValue, fd, file);
    if (target != 0) return target;
    char found[kNameSize];
    // An existing value keeps the spelling of its file name; a new one takes the caller's. Setting
    // "path" where "Path" exists rewrites "Path" instead of adding a second file.
    if (FindEntry(fd, file, false, found) != 0) std::strcpy(found, file);
    const int valueFd =
        openat(fd, found, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (valueFd < 0) return CodeOf(errno, kErrorCantWrite);
    const bool written = WriteAll(valueFd, text, length);
    // Some file systems report a failed write only at close, so its result counts too.
    const bool closed = close(valueFd) == 0;
    return written && closed ? 0 : kErrorCantWrite;
}

uint32_t LinuxRegistry::SetDword(const RegKey& key, const char* name, uint32_t value) {
    // Lowest byte first whatever the processor's byte order: 0x01020304 is stored as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    return SetString(key, name, bytes, sizeof bytes);  // a value file holds its data bytes only
}

// Deleting a value that does not exist is reported as file not found, not as success.
uint32_t LinuxRegistry::DeleteValue(const RegKey& key, const char* name) {
    int fd = -1;
    const char* file = nullptr;
    const uint32_t target = ValueTarget(key, name, kKeySetValue, fd, file);
    if (target != 0) return target;
    char found[kNameSize];
    const int error = FindEntry(fd, file, false, found);
    if (error != 0) return CodeOf(error, kErrorCantWrite);
    return unlinkat(fd, found, 0) == 0 ? 0 : CodeOf(errno, kErrorCantWrite);
}

// Removes one key with its values; subkeys must be deleted first, deepest ones before their
// parents. An empty subkey is refused, so the parent key itself cannot be removed this way.
uint32_t LinuxRegistry::DeleteKey(const RegKey& parent, const char* subkey) {
    const int parentFd = KeyFd(parent, nullptr);
    if (parentFd < 0) return kErrorInvalidHandle;
    if (subkey == nullptr || subkey[0] == '\0') return kErrorInvalidParameter;
    // The key's own parent: everything of the subkey before its last backslash.
    const char* last = std::strrchr(subkey, '\\');
    // For "A\B\C" the prefix is "A\B" and the leaf "C". A trailing backslash gives an empty leaf,
    // which is refused below.
    const char* leaf = last != nullptr ? last + 1 : subkey;
    // Zero-filled, so the copied part is terminated; without a backslash it stays empty and Walk
    // returns the parent itself.
    char prefix[kPathSize] = {};
    if (last != nullptr) {
        const size_t length = static_cast<size_t>(last - subkey);
        if (length >= sizeof prefix) return kErrorBadPathname;
        std::memcpy(prefix, subkey, length);
    }
    int holderFd = -1;
    uint32_t result = Walk(parentFd, prefix, false, &holderFd);
    if (result != 0) return result;
    if (!IsSafeName(leaf)) {
        close(holderFd);
        return kErrorBadPathname;
    }
    char found[kNameSize];
    const int error = FindEntry(holderFd, leaf, true, found);
    if (error != 0) {
        close(holderFd);
        return CodeOf(error, kErrorCantOpen);
    }
    const int keyFd = openat(holderFd, found, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (keyFd < 0) {
        result = CodeOf(errno, kErrorCantOpen);
    } else {
        result = EmptyKey(keyFd);
        close(keyFd);
    }
    // A directory can be removed only when empty, so this follows EmptyKey. An entry added in
    // between makes it fail and the key stays.
    if (result == 0 && unlinkat(holderFd, found, AT_REMOVEDIR) != 0)
        result = CodeOf(errno, kErrorCantWrite);
    close(holderFd);
    return result;
}
