#include "HelpViewer.h"

HelpViewer::HelpViewer(QObject *parent) : QObject(parent) {}
bool HelpViewer::contents() { return false; }
void HelpViewer::command(const QString &) {}
void HelpViewer::context(int) {}
void HelpViewer::quit() {}
