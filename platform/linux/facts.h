// The facts of the Linux platform that the core is built on: the longest path, and the bytes and
// sizes of the few texts the core composes itself in the narrow charset, which is UTF-8 here (a
// Japanese character takes three bytes). The core reaches this header as platform/facts.h, the one
// header of a backend its include view holds; it names no system header, only plain values.
#pragma once

#include <cstdint>

// The longest path the system takes, its NUL included: PATH_MAX.
constexpr uint32_t kMaxPathSize = 4096;

// Entry and buffer sizes of the schedule texts: room for every text to fit whole in UTF-8.
constexpr int kKindNameSize = 32;
constexpr int kDescFormatSize = 192;
constexpr int kDayNameSize = 16;
constexpr int kDayTextSize = 16;
constexpr int kDescriptionSize = 192;

// The non-ASCII characters that formats put together by string concatenation.
#define VESPERA_ARROW             "\xE2\x86\x92"  // →
#define VESPERA_TILDE             "\xEF\xBD\x9E"  // ～
#define VESPERA_IDEOGRAPHIC_COMMA "\xE3\x80\x81"  // 、

// The marks of a weekday list beside the ASCII ones: what separates two days, and what joins the
// ends of a range. Each is a whole character.
#define VESPERA_DAY_LIST_MARKS \
    VESPERA_IDEOGRAPHIC_COMMA, "\xEF\xBC\x8C" /* ， */, "\xE3\x83\xBB" /* ・ */
#define VESPERA_DAY_RANGE_MARKS                                                              \
    VESPERA_TILDE, "\xE3\x80\x9C" /* 〜 */, "\xEF\xBC\x8D" /* － */, "\xE2\x88\x92" /* − */, \
        "\xE3\x83\xBC" /* ー */, "\xE2\x80\x90" /* ‐ */

// The texts of the installation message boxes. The blank in the first is an ASCII blank.
#define VESPERA_TEXT_MANAGER_NOT_OPENED  "サービス マネージャーを開けませんでした"
#define VESPERA_TEXT_SERVICE_NOT_CREATED "サービスを作成できませんでした"
#define VESPERA_TEXT_SERVICE_NOT_OPENED  "サービスを開けませんでした"
#define VESPERA_TEXT_SERVICE_NOT_DELETED "サービスは削除できませんでした"
