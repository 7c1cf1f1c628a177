// The Windows reader's file check and charsets: the file's attributes and type, and the ANSI code
// page through MultiByteToWideChar and WideCharToMultiByte.
#include "platform/win32/profile.h"

#include "platform/win32/windows_api.h"

namespace {

// One wide character or a surrogate pair from the ANSI bytes; false unless they make one.
bool FromAnsi(const unsigned char* bytes, int count, DWORD flags, wchar_t* wide, int& units) {
    units =
        ::MultiByteToWideChar(CP_ACP, flags, reinterpret_cast<const char*>(bytes), count, wide, 2);
    return units == 1;
}

}  // namespace

uint32_t Win32Charset::CheckFile(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 2;
        return error == ERROR_ACCESS_DENIED ? 5 : error;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 5;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return kProfileNotRegularFile;
    const HANDLE file = ::CreateFileA(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;  // the open that follows says why
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    return type == FILE_TYPE_DISK ? 0 : kProfileNotRegularFile;
}

bool Win32Charset::DecodeLegacy(const unsigned char* bytes, size_t available, size_t& length,
                                char32_t& code) {
    wchar_t wide[2];
    int units = 0;
    length = 1;
    if (::IsDBCSLeadByte(bytes[0]) && available >= 2) {
        length = 2;
        const bool decoded = FromAnsi(bytes, 2, MB_ERR_INVALID_CHARS, wide, units);
        code = decoded ? wide[0] : 0x30FB;  // the system's stand-in for a pair it cannot map
        return decoded;
    }
    if (FromAnsi(bytes, 1, MB_ERR_INVALID_CHARS, wide, units)) {
        code = wide[0];
        return true;
    }
    // The system's own stand-in for a byte that is no character.
    code = FromAnsi(bytes, 1, 0, wide, units) ? wide[0] : 0x30FB;
    return false;
}

size_t Win32Charset::EncodeNarrow(char32_t code, char* out) {
    wchar_t wide[2];
    int units = 1;
    if (code >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        units = 2;
    } else {
        wide[0] = static_cast<wchar_t>(code);
    }
    BOOL usedDefault = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide, units, out, 4, nullptr, &usedDefault);
    return length <= 0 || usedDefault ? 0 : static_cast<size_t>(length);
}
