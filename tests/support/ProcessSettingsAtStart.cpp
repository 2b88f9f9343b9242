// Built into every test program: the text engine's process-wide settings
// are made before main() starts, as the program makes them before its
// application object, so that tests draw as the program draws.
#include "text/ProcessSettings.h"

#include <QtGlobal>

Q_CONSTRUCTOR_FUNCTION(applyTextProcessSettings)
