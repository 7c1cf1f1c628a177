// Win32Text: the ANSI code page's own rules; a double-byte character is stepped over whole, and
// a name folds as the code page's characters lower-case in Unicode.
#include "platform/win32/text.h"

#include <cstring>

#include "platform/win32/windows_api.h"

namespace {

// Room for the wide form of a text that is folded; a longer text is copied as it is.
constexpr int kWideSize = 1024;

uint32_t CopyAsIs(const char* text, char* out, uint32_t size) {
    size_t length = std::strlen(text);
    if (length > size - 1) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace

const char* Win32Text::CharNext(const char* position) { return ::CharNextA(position); }

int Win32Text::CompareIgnoreCase(const char* a, const char* b) { return ::lstrcmpiA(a, b); }

NarrowCharset Win32Text::Charset() {
    if (::GetACP() == CP_UTF8) return NarrowCharset::Utf8();
    CPINFO info = {};
    if (!::GetCPInfo(CP_ACP, &info)) return NarrowCharset::SingleByte();
    unsigned char ranges[MAX_LEADBYTES];
    size_t pairs = 0;
    for (; pairs * 2 + 1 < MAX_LEADBYTES && info.LeadByte[pairs * 2] != 0; ++pairs) {
        ranges[pairs * 2] = info.LeadByte[pairs * 2];
        ranges[pairs * 2 + 1] = info.LeadByte[pairs * 2 + 1];
    }
    return NarrowCharset::DoubleByte(ranges, pairs);
}

uint32_t Win32Text::FoldCase(const char* text, char* out, uint32_t size) {
    if (size == 0) return 0;
    wchar_t wide[kWideSize];
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kWideSize);
    if (units <= 0) return CopyAsIs(text, out, size);
    ::CharLowerBuffW(wide, static_cast<DWORD>(units - 1));
    char folded[kWideSize * 2];
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, wide, -1, folded, sizeof folded, nullptr, nullptr);
    if (bytes <= 0) return CopyAsIs(text, out, size);
    // Cut on a character boundary of the code page when the folding does not fit.
    const NarrowCharset charset = Charset();
    size_t length = 0;
    for (size_t step; (step = charset.CharLength(folded + length)) != 0 && length + step < size;)
        length += step;
    std::memcpy(out, folded, length);
    out[length] = '\0';
    return static_cast<uint32_t>(length);
}
