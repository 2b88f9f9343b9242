#pragma once

#include <QStringList>

class QComboBox;
class QLabel;

// Widths for controls laid out at fixed sizes: the given width where the
// control's font shows its longest text whole in it, else as much wider as
// that text needs. The layouts were drawn for a narrower interface font
// than the ones that stand in for it here.
namespace FitWidth {

// A label at `given` pixels that must show each of `texts` on one line.
int label(const QLabel &label, const QStringList &texts, int given);

// A closed combo box at `given` pixels that must show each of its items.
int comboBox(const QComboBox &box, int given);

}
