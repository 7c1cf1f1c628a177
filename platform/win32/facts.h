// The facts of the Windows platform that the core is built on: the longest path, and the bytes
// and sizes of the few texts the core composes itself in the narrow charset, which is the ANSI
// code page, Shift-JIS (code page 932) on the Japanese systems the service is made for (a
// Japanese character takes two bytes). The core reaches this header as platform/facts.h, the one
// header of a backend its include view holds; it names no system header, only plain values.
#pragma once

#include <cstdint>

// The longest path the system takes, its NUL included: MAX_PATH.
constexpr uint32_t kMaxPathSize = 260;

// Entry and buffer sizes of the schedule texts, as the Shift-JIS texts need them.
constexpr int kKindNameSize = 16;
constexpr int kDescFormatSize = 128;
constexpr int kDayNameSize = 6;
constexpr int kDayTextSize = 8;
constexpr int kDescriptionSize = 128;

// The non-ASCII characters that formats put together by string concatenation.
#define VESPERA_ARROW             "\x81\xA8"  // →
#define VESPERA_TILDE             "\x81\x60"  // ～
#define VESPERA_IDEOGRAPHIC_COMMA "\x81\x41"  // 、

// The marks of a weekday list beside the ASCII ones: what separates two days, and what joins the
// ends of a range. Each is a whole character. In code page 932 the wave dash and the full-width
// tilde are one character, as are the full-width hyphen and the minus sign.
#define VESPERA_DAY_LIST_MARKS VESPERA_IDEOGRAPHIC_COMMA, "\x81\x43" /* ， */, "\x81\x45" /* ・ */
#define VESPERA_DAY_RANGE_MARKS \
    VESPERA_TILDE, "\x81\x7C" /* － − */, "\x81\x5B" /* ー */, "\x81\x5D" /* ‐ */

// The texts of the installation message boxes, as Shift-JIS bytes. The blank in the first is an
// ASCII blank.
// サービス マネージャーを開けませんでした
#define VESPERA_TEXT_MANAGER_NOT_OPENED                                                            \
    "\x83\x54\x81\x5b\x83\x72\x83\x58\x20\x83\x7d\x83\x6c\x81\x5b\x83\x57\x83\x83\x81\x5b\x82\xf0" \
    "\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd"
// サービスを作成できませんでした
#define VESPERA_TEXT_SERVICE_NOT_CREATED                                                           \
    "\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82" \
    "\xf1"                                                                                         \
    "\x82\xc5\x82\xb5\x82\xbd"
// サービスを開けませんでした
#define VESPERA_TEXT_SERVICE_NOT_OPENED                                                            \
    "\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82" \
    "\xb5"                                                                                         \
    "\x82\xbd"
// サービスは削除できませんでした
#define VESPERA_TEXT_SERVICE_NOT_DELETED                                                           \
    "\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xcd\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82" \
    "\xf1"                                                                                         \
    "\x82\xc5\x82\xb5\x82\xbd"
