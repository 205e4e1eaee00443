// The control of one long computation.
#include "platform/RunControl.h"

#include "platform/Cores.h"

namespace qv {

unsigned RunControl::threadLimit() const { return threads > 0 ? threads : usableCores(); }

}  // namespace qv
