// Iterative deepening, the root search and the thinking lines.
#include "search/think.h"

namespace vendolino {

SearchInfo searchInfo;
LineRecord gs_lineH;

}  // namespace vendolino
