#pragma once

// The main window's layout values that the settings fall back to or hold a
// stored value within; the window's construction lays itself out with the
// same.
struct LayoutDefaults {
    // Pane heights, in pixels.
    static constexpr int FontSampleHeight = 60;
    static constexpr int CharMapHeight = 103;
    // The widest a column of the list's header may be.
    static constexpr int MaxSectionWidth = 10000;
};
