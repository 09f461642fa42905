/*
 * Settles how many bytes a Write sends; a positive count is returned without looking at data.
 */
#include "comm/bytelink.h"

#include <cstring>

int effectiveWriteCount(const char* data, int count) {
    if (count > 0)
        return count;
    if (count < 0 || data == nullptr)
        return 0;
    return static_cast<int>(std::strlen(data));
}
