#include "ProcessSettings.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>

void applyTextProcessSettings()
{
    // The threads that open faces allocate and free their tables (often
    // over 128 KB) at a high rate. By default every such block is its own
    // mapping and every heap grows a page at a time, and each of those
    // changes to the address space stops the other threads' page faults:
    // the main heap grows in large steps instead, large blocks come from
    // the heaps, and each helper grows its own heap once (RenderAhead).
    mallopt(M_TOP_PAD, 2 << 20);
    mallopt(M_MMAP_THRESHOLD, int(TextMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
    // Qt emboldens a face that lacks bold only below 64 pixels unless told
    // otherwise; bold must look bold at every size. Qt reads it when it
    // makes a font engine, so it is set before any font is made.
    if (!qEnvironmentVariableIsSet("QT_NO_SYNTHESIZED_BOLD_LIMIT"))
        qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
}
