// The log file. PLACEHOLDER.
#include "log/log_file.h"

LogFile::LogFile(Platform& os, int32_t t, int32_t, const char*, uint32_t m) : threshold(t), maxSize(m), os_(os) {}
LogFile::~LogFile() { Close(); }
void LogFile::Close() {}
void LogFile::Write(int32_t, const char*) {}
