#pragma once

#include <QString>
#include <QStringView>

// A family name as fontconfig compares family names: ASCII case and blanks
// ignored, so that the catalogue and the coverage index find a family under
// any spelling fontconfig would take for it.
QString familyKey(QStringView name);
