// Program entry.
#pragma once

namespace vendolino {

// Start-up and the mode loop; returns the exit status.
int engineMain();

}  // namespace vendolino
