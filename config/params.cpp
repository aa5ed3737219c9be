// Engine settings: defaults, the INI keys and the param display.
#include "config/params.h"

namespace vendolino {

EngineParams engineParams;

}  // namespace vendolino
