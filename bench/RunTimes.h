#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <type_traits>
#include <vector>

// The times of a step run again and again, in milliseconds.
struct RunTimes {
    double median = 0, min = 0, max = 0;
};

// Times `runs` runs of `step` (given the run's number when it takes one);
// `between`, when given, runs before each run and is not timed.
template <typename Step, typename Between = void (*)()>
RunTimes timeRuns(int runs, Step &&step, Between &&between = nullptr)
{
    std::vector<double> times;
    times.reserve(std::max(runs, 0));
    for (int i = 0; i < runs; ++i) {
        if constexpr (std::is_pointer_v<std::decay_t<Between>>) {
            if (between)
                between();
        } else {
            between();
        }
        QElapsedTimer t;
        t.start();
        if constexpr (std::is_invocable_v<Step &, int>)
            step(i);
        else
            step();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}
