// Win32Dialogs: MessageBoxA; it returns when the box is closed.
#include "platform/win32/dialogs.h"

#include "platform/win32/windows_api.h"

int Win32Dialogs::MessageBox(const char* text, const char* caption, unsigned type) {
    return ::MessageBoxA(nullptr, text, caption, type);
}
