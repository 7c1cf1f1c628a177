// The texts of the installation message boxes, in the platform's narrow charset: Shift-JIS
// (code page 932) on Windows, UTF-8 on Linux. The blank in the first is an ASCII blank.
#pragma once

#if defined(_WIN32)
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
#else
#define VESPERA_TEXT_MANAGER_NOT_OPENED  "サービス マネージャーを開けませんでした"
#define VESPERA_TEXT_SERVICE_NOT_CREATED "サービスを作成できませんでした"
#define VESPERA_TEXT_SERVICE_NOT_OPENED  "サービスを開けませんでした"
#define VESPERA_TEXT_SERVICE_NOT_DELETED "サービスは削除できませんでした"
#endif
