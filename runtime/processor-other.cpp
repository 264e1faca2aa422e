// Processors that are not x86 answer nothing: their decoders need no set
// that processor.h names.
#include "runtime/processor.h"

namespace processor {

TAnswer Ask() { return {}; }

}  // namespace processor
