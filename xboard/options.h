// xboard's side of the settings' table: the option features and the
// option command.
#pragma once

namespace vendolino {

// The option feature lines, then the line of the protocol's features
// (`features`, without its done=1) with the options that go inside it.
void printOptionFeatures(const char* features);

// option NAME=VALUE (text is what follows "option"): the value set, or the
// error xboard shows its user.
void optionCommand(const char* text);

}  // namespace vendolino
