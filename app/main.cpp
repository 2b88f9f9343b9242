#include "app/CommandLine.h"
#include "app/FirstPaintProbe.h"
#include "app/FontList.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"
#include "platform/SessionEnd.h"
#include "platform/SystemMetrics.h"
#include "text/ProcessSettings.h"

#include <memory>

int main(int argc, char **argv)
{
    // --help and --version are answered without a display.
    if (const auto status = CommandLine::answer(argc, argv))
        return *status;

    // Before the application object: Qt reads some of them as it starts.
    applyTextProcessSettings();
    Application app(argc, argv);
    // From here on the session's end (SIGTERM, the session manager) ends the
    // run as Exit does, once the loop runs.
    SessionEnd sessionEnd;
    // The installed-font list is taken now, once for the whole run.
    FontSystem &fonts = FontSystem::instance();
    // Before the first text: Qt would otherwise fill its own database from
    // every installed face.
    fonts.keepQtToInterfaceFonts();
    // Every control starts in the interface font, resolved to a face; Qt's
    // own default ("Sans Serif") goes through Qt's fallback search, which
    // costs about a second at 5000 installed families.
    app.setFont(fonts.qfont(FontSpec::interfaceFont(), SystemMetrics::screenDpiY()));

    // The application owns its three windows: created in this order,
    // destroyed in the reverse one.
    auto mainForm = std::make_unique<TMainForm>();
    auto aboutBox = std::make_unique<TAboutBox>();
    auto optionsForm = std::make_unique<TOptionsForm>();
    mainForm->AboutBox = aboutBox.get();
    mainForm->OptionsForm = optionsForm.get();

    QObject::connect(&sessionEnd, &SessionEnd::ending, mainForm.get(),
                     [form = mainForm.get()] { Application::guard([form] { form->ExitItemClick(); }); });

    // The faces' metrics read for this start are kept for the next one once
    // the list is on screen, and again at the end for any read since.
    QObject::connect(
        mainForm->AllFontsBox, &OwnerDrawListBox::painted, &app, [&fonts] { fonts.saveMetricsCache(true); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));

    FirstPaintProbe::installIfRequested(mainForm.get());
    mainForm->show();
    // The font files named on the command line, after the toolkit took its
    // own arguments; those that cannot be opened are named in one box.
    if (const QStringList files = CommandLine::files(argc, argv); !files.isEmpty())
        Application::guard([&] { mainForm->openFontFiles(files); });
    const int result = app.exec();
    fonts.saveMetricsCache(false);

    optionsForm.reset();
    aboutBox.reset();
    mainForm.reset();
    return result;
}
