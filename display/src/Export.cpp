// Placeholder of the WAV export; replaced by the export's own files.
#include "Quavex.h"

namespace quavex {

bool TQuavex::StreamSaveWAV(int64_t, const std::u16string&, int64_t, int64_t) { return false; }
bool TQuavex::StreamSaveWAV32(int64_t, const std::u16string&, int64_t, int64_t) { return false; }

}  // namespace quavex
