// Unicode simple case folding from a table of runs, generated from Unicode's CaseFolding.txt by
// scripts/generate-case-folding.
#include "text/case_folding.h"

#include <cstring>

#include "text/narrow_charset.h"

namespace {

// first + stride * i, for i below count, folds to itself + offset.
struct FoldingRun {
    uint32_t first;
    uint16_t count;
    uint8_t stride;
    int32_t offset;
};

constexpr FoldingRun kRuns[] = {
#include "text/unicode_simple_folding.inc"
};

uint32_t Last(const FoldingRun& run) { return run.first + run.stride * (run.count - 1u); }

}  // namespace

uint32_t FoldCodePoint(uint32_t codePoint) {
    // The runs are in order and do not overlap: the first whose last code point is not below
    // this one is the only one that can hold it.
    size_t low = 0;
    size_t high = sizeof kRuns / sizeof kRuns[0];
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (Last(kRuns[middle]) < codePoint)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == sizeof kRuns / sizeof kRuns[0]) return codePoint;
    const FoldingRun& run = kRuns[low];
    if (codePoint < run.first || (codePoint - run.first) % run.stride != 0) return codePoint;
    return static_cast<uint32_t>(static_cast<int64_t>(codePoint) + run.offset);
}

size_t FoldUtf8(const char* text, char* out, size_t size) {
    if (size == 0) return 0;
    size_t used = 0;
    while (*text != '\0') {
        char folded[4];
        uint32_t codePoint = 0;
        size_t taken = DecodeUtf8(text, codePoint);
        size_t length;
        if (taken == 0) {
            taken = length = 1;
            folded[0] = *text;
        } else if (codePoint < 0x80) {
            length = 1;
            folded[0] = codePoint >= 'A' && codePoint <= 'Z' ? static_cast<char>(codePoint + 32)
                                                             : static_cast<char>(codePoint);
        } else {
            length = EncodeUtf8(FoldCodePoint(codePoint), folded);
        }
        if (used + length > size - 1) break;
        std::memcpy(out + used, folded, length);
        used += length;
        text += taken;
    }
    out[used] = '\0';
    return used;
}
