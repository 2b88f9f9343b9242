#pragma once

#include "app/FontList.h"

#include <memory>

// A main window as the program builds it, with a settings directory of its
// own, shown on the offscreen platform.
struct MainFormFixture {
    MainFormFixture(bool show = true);
    ~MainFormFixture();
    TMainForm *operator->() const { return form.get(); }
    std::unique_ptr<TMainForm> form;
};
