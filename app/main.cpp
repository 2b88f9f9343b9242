#include "app/CommandLine.h"
#include "app/FirstPaintProbe.h"
#include "app/FontList.h"
#include "app/InterfaceFont.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"
#include "platform/SessionEnd.h"
#include "platform/SystemMetrics.h"
#include "text/ProcessSettings.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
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
    useInterfaceFont(app, SystemMetrics::screenDpiY());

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
    // own arguments, so that the first paint shows them; those that cannot
    // be opened are named in one box, shown once the event loop runs: a box
    // shown before it would outlive a SIGTERM (quitting ends only running
    // loops) and keep the program alive with no window.
    if (const QStringList files = CommandLine::files(argc, argv); !files.isEmpty()) {
        try {
            mainForm->openFontFiles(files);
        } catch (const QuorvelError &e) {
            QTimer::singleShot(0, &app, [text = e.message()] { Application::showError(text); });
        } catch (const std::exception &e) {
            QTimer::singleShot(0, &app, [text = QString::fromLocal8Bit(e.what())] { Application::showError(text); });
        }
    }
    const int result = app.exec();
    fonts.saveMetricsCache(false);

    optionsForm.reset();
    aboutBox.reset();
    mainForm.reset();
    // The settings are written. A thread may still wait inside open() on a
    // font file (fontconfig's read, a helper of the engine) and cannot be
    // cancelled: the process ends without joining or tearing down anything
    // such a thread still uses.
    std::fflush(nullptr);
    std::_Exit(result);
}
