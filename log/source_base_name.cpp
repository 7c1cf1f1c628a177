// SourceBaseName. PLACEHOLDER.
#include "log/log_file.h"

const char* SourceBaseName(const char* path) { return path; }
