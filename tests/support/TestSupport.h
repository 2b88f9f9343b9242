#pragma once

#include <QString>
#include <QStringList>

class QSignalSpy;

class TMainForm;

namespace TestSupport {

// The directory of the tests' font set's fonts.conf (FONTCONFIG_FILE).
QString fontsConf();

// Points XDG_CONFIG_HOME at a fresh empty directory for this process, so a
// test never reads or writes the user's settings. Returns the directory.
QString freshConfigHome();

// The views a spy on TMainForm::viewRefreshed saw refresh, in order, with
// repeats in a row counted once: a repaint at once also flushes what else
// was waiting to be painted.
QStringList refreshes(const QSignalSpy &spy);

}
