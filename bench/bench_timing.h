#pragma once

// Timing for the benchmarks: the median of several runs, so one slow run (another program on a
// shared machine) does not move the figure.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

// Median milliseconds of one call of `run` over `runs` calls; `before` runs untimed before each.
template <typename Before, typename Run> double medianMs(int runs, Before&& before, Run&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Run> double medianMs(int runs, Run&& run) {
    const auto nothing = [] {};
    return medianMs(runs, nothing, run);
}

template <typename Run> double medianUs(int runs, Run&& run) {
    return medianMs(runs, run) * 1e3;
}
