// Win32Strings: LoadStringA converts the table's Unicode text to the ANSI code page, Shift-JIS
// on a Japanese system.
#include "platform/win32/strings.h"

#include "platform/win32/windows_api.h"

int Win32Strings::LoadString(Handle instance, uint32_t id, char* buffer, int size) {
    return ::LoadStringA(reinterpret_cast<HINSTANCE>(instance), id, buffer, size);
}
