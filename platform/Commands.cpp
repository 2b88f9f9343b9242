/*
 * Keeps each command's handler in a QObject child of its QAction, so that the triggered signal and
 * a direct run() reach the same function and the handler dies with the action.
 */
#include "Commands.h"

#include "Application.h"

#include <QAction>

namespace {

class Binding : public QObject {
public:
    Binding(QAction *item, std::function<void()> h) : QObject(item), handler(std::move(h)) {}
    std::function<void()> handler;
};

Binding *bindingOf(QAction *item)
{
    return item ? item->findChild<Binding *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

namespace Commands {

void bind(QAction *item, std::function<void()> handler)
{
    auto *b = new Binding(item, std::move(handler));
    // With b as the context object, the connection ends when b is destroyed.
    QObject::connect(item, &QAction::triggered, b, [item, b] {
        // Qt has already flipped a checkable item; the handler flips it.
        if (item->isCheckable())
            item->setChecked(!item->isChecked());
        Application::guard(b->handler);
    });
}

bool run(QAction *item)
{
    Binding *b = bindingOf(item);
    if (!b || !item->isEnabled())
        return false;
    Application::guard(b->handler);
    return true;
}

}
