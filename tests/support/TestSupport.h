#pragma once

#include <QString>

class TMainForm;

namespace TestSupport {

// The directory of the tests' font set's fonts.conf (FONTCONFIG_FILE).
QString fontsConf();

// Points XDG_CONFIG_HOME at a fresh empty directory for this process, so a
// test never reads or writes the user's settings. Returns the directory.
QString freshConfigHome();

}
