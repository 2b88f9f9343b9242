#pragma once

#include <QSize>

// Values the program asks of the system, read afresh at every call.
namespace SystemMetrics {
QSize primaryScreenSize();
int horizontalScrollArrowWidth();   // SM_CXHSCROLL
int verticalScrollArrowHeight();    // SM_CYVSCROLL
int screenDpiY();
}
