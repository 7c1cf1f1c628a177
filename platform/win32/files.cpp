// Win32Files: the C runtime's streams; the log is opened "at" with reading and writing shared.
#include "platform/win32/files.h"

#include "platform/win32/windows_api.h"

#include <aclapi.h>
#include <sddl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* Stream(Handle stream) { return reinterpret_cast<FILE*>(stream); }

constexpr DWORD kRefusedAttributes =
    FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

OpenRefusal RefusalOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return OpenRefusal::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OpenRefusal::Directory;
    return OpenRefusal::NotPlainFile;
}

// Why a path that CreateFileA would not open is refused: what stands there, or the error.
OpenRefusal RefusalOfFailedOpen(const char* path, DWORD error, uint32_t& code) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kRefusedAttributes) != 0)
        return RefusalOf(attributes);
    code = error;
    return OpenRefusal::Failed;
}

}  // namespace

// The file is opened with FILE_FLAG_OPEN_REPARSE_POINT, so a symbolic link or junction at the
// path is opened itself rather than followed; it, a directory, a device or a file with a second
// name (a hard link, whose lines would land in the other file) is then refused, and only a plain
// disk file of one name becomes the text-mode append stream. Reading, writing and deleting stay
// shared with other processes. The stream holds nothing back: each line goes to the file in one
// write, so that a failed one can be cut off again.
Handle Win32Files::OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) {
    refusal = OpenRefusal::None;
    error = 0;
    HANDLE file =
        ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        refusal = RefusalOfFailedOpen(path, ::GetLastError(), error);
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        refusal = OpenRefusal::NotPlainFile;
    } else if (!::GetFileInformationByHandle(file, &info)) {
        refusal = OpenRefusal::Failed;
        error = ::GetLastError();
    } else if ((info.dwFileAttributes & kRefusedAttributes) != 0) {
        refusal = RefusalOf(info.dwFileAttributes);
    } else if (info.nNumberOfLinks > 1) {
        refusal = OpenRefusal::HardLinked;
    }
    if (refusal != OpenRefusal::None) {
        ::CloseHandle(file);
        return 0;
    }
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(file);
        refusal = OpenRefusal::Failed;
        error = ERROR_GEN_FAILURE;
        return 0;
    }
    FILE* stream = _fdopen(fd, "at");
    if (stream == nullptr) {
        _close(fd);  // closes the file handle too
        refusal = OpenRefusal::Failed;
        error = ERROR_GEN_FAILURE;
        return 0;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return reinterpret_cast<Handle>(stream);
}

int64_t Win32Files::Tell(Handle stream) { return _ftelli64(Stream(stream)); }

int64_t Win32Files::FileSize(const char* path) {
    struct _stati64 info;
    if (_stati64(path, &info) != 0) return -1;
    return info.st_size;
}

// The file's length before the piece is where a piece that fails part way is cut back to.
size_t Win32Files::Write(Handle stream, const char* data, size_t length) {
    FILE* file = Stream(stream);
    const int fd = _fileno(file);
    const int64_t before = _filelengthi64(fd);
    if (std::fwrite(data, 1, length, file) == length) return length;
    std::clearerr(file);
    if (before >= 0 && _filelengthi64(fd) > before) _chsize_s(fd, before);
    return 0;
}

// Nothing is held back: the stream is unbuffered.
void Win32Files::Flush(Handle stream) { std::fflush(Stream(stream)); }

void Win32Files::Close(Handle stream) { std::fclose(Stream(stream)); }

bool Win32Files::Remove(const char* path) { return std::remove(path) == 0; }

bool Win32Files::Rename(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

namespace {

// The rights that let a holder change what the file says or what the directory holds.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                               FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
constexpr char kTrustedInstaller[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The user of this process, when that user is an administrator: an installation by an
// administrator gives that account an entry of its own, which is no one else's.
bool IsOwnAdministrator(PSID sid) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD length = 0;
    const bool known = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) != 0;
    ::CloseHandle(token);
    if (!known || !::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid)) return false;
    unsigned char admins[SECURITY_MAX_SID_SIZE];
    DWORD adminsSize = sizeof admins;
    BOOL member = FALSE;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize))
        return false;
    return ::CheckTokenMembership(nullptr, admins, &member) && member;
}

bool IsTrustedSid(PSID sid) {
    if (::IsWellKnownSid(sid, WinLocalSystemSid) ||
        ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
        return true;
    if (IsOwnAdministrator(sid)) return true;
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text)) return false;
    const bool installer = std::strcmp(text, kTrustedInstaller) == 0;
    ::LocalFree(text);
    return installer;
}

}  // namespace

bool Win32Files::WritableByOthers(const char* path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool others = dacl == nullptr;  // no DACL: full access for everyone
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !others; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;  // for what is made inside
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kWriteRights) == 0) continue;
        if (!IsTrustedSid(reinterpret_cast<PSID>(&allowed->SidStart))) others = true;
    }
    ::LocalFree(descriptor);
    return others;
}

namespace {

// The directory part of `path` (".\" for a bare name), with its separator.
std::string DirectoryPart(const char* path) {
    const std::string text = path;
    const size_t cut = text.find_last_of("\\/:");
    return cut == std::string::npos ? std::string(".\\") : text.substr(0, cut + 1);
}

// Every byte to the file; false on the first failure, with the last error set.
bool WriteAll(HANDLE file, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const DWORD piece =
            static_cast<DWORD>(length - done > 0x10000000 ? 0x10000000 : length - done);
        DWORD written = 0;
        if (!::WriteFile(file, data + done, piece, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += written;
    }
    return true;
}

// A failed step's code; the new file goes again.
uint32_t Abandon(HANDLE file, const char* temp, DWORD error) {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    ::DeleteFileA(temp);
    return error;
}

}  // namespace

uint32_t Win32Files::ReplaceWhole(const char* path, const char* data, size_t length) {
    char temp[MAX_PATH];
    if (::GetTempFileNameA(DirectoryPart(path).c_str(), "vsp", 0, temp) == 0)
        return ::GetLastError();
    ::SetFileAttributesA(temp, FILE_ATTRIBUTE_HIDDEN);
    HANDLE file = ::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Abandon(file, temp, ::GetLastError());
    if (!WriteAll(file, data, length) || !::FlushFileBuffers(file))
        return Abandon(file, temp, ::GetLastError());
    ::CloseHandle(file);
    // The file is shown like any other once it stands under its own name.
    ::SetFileAttributesA(temp, FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Abandon(INVALID_HANDLE_VALUE, temp, ::GetLastError());
    return 0;
}

uint32_t Win32Files::CanCreateIn(const char* directory) {
    const DWORD attributes = ::GetFileAttributesA(directory);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_PATH_NOT_FOUND;
    char temp[MAX_PATH];
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    const int written = std::snprintf(temp, sizeof temp, "%s.vespera-check-%lu.tmp", dir.c_str(),
                                      static_cast<unsigned long>(::GetCurrentProcessId()));
    if (written < 0 || written >= static_cast<int>(sizeof temp)) return ERROR_FILENAME_EXCED_RANGE;
    HANDLE file = ::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(file);
    return 0;
}
