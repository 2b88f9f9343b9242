/*
 * Switches to a fresh settings directory before the form is built, then optionally shows it and
 * waits for exposure.
 */
#include "MainFormFixture.h"

#include "TestSupport.h"

#include <QTest>

MainFormFixture::MainFormFixture(bool show)
{
    TestSupport::freshConfigHome();
    form = std::make_unique<TMainForm>();
    if (show) {
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
}

MainFormFixture::~MainFormFixture() = default;
