#include "app/FontList.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/FontSystem.h"

#include <memory>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // The installed-font list is taken now, once for the whole run.
    FontSystem::instance();

    // The application owns its three windows: created in this order,
    // destroyed in the reverse one.
    auto mainForm = std::make_unique<TMainForm>();
    auto aboutBox = std::make_unique<TAboutBox>();
    auto optionsForm = std::make_unique<TOptionsForm>();
    mainForm->AboutBox = aboutBox.get();
    mainForm->OptionsForm = optionsForm.get();

    mainForm->show();
    const int result = app.exec();

    optionsForm.reset();
    aboutBox.reset();
    mainForm.reset();
    return result;
}
