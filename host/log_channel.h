// The module's only diagnostic channel: the host's log callback.
#pragma once

#include "host/ffgl_types.h"

namespace fx {

// Formats one line printf-style into a 1024-byte stack buffer (longer output
// is cut to 1023 characters) and hands it to the host's callback, if any.
void logMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Stores the host's callback process-wide; null switches logging off.
void setLogCallback(FFLogCallback callback);

}  // namespace fx
