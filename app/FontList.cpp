#include "FontList.h"

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {}
TMainForm::~TMainForm() = default;
void TMainForm::closeEvent(QCloseEvent *) {}
