// The Windows API as the facilities of this folder see it. The names of our facility methods
// equal those of the API's A/W macros (GetMessage, LoadString...), so the macros are dropped here
// and every call names its ANSI function explicitly.
#pragma once

#include <windows.h>

#undef CharNext
#undef CreateService
#undef DispatchMessage
#undef ExitWindows
#undef GetCommandLine
#undef GetCurrentDirectory
#undef GetMessage
#undef GetModuleBaseName
#undef GetModuleFileName
#undef LoadString
#undef MessageBox
#undef OpenService
#undef PostThreadMessage
