// The few non-ASCII characters the core composes itself, in the platform's narrow charset:
// Shift-JIS (code page 932) on Windows, UTF-8 on Linux. Used by string concatenation in formats.
#pragma once

#if defined(_WIN32)
#define VESPERA_ARROW             "\x81\xA8"  // →
#define VESPERA_TILDE             "\x81\x60"  // ～
#define VESPERA_IDEOGRAPHIC_COMMA "\x81\x41"  // 、
#else
#define VESPERA_ARROW             "\xE2\x86\x92"  // →
#define VESPERA_TILDE             "\xEF\xBD\x9E"  // ～
#define VESPERA_IDEOGRAPHIC_COMMA "\xE3\x80\x81"  // 、
#endif
