// Time management: the divisor rule for the time of one move.
#include "search/timectl.h"

namespace vendolino {

TimeControl timeControl;

}  // namespace vendolino
