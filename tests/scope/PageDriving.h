#pragma once

// Driving the six-channel scope page in tests: its sources, a single shot and a stream run to
// their ends (ctest's timeout and the watchdog end a hang).

#include "CNewScopeView.h"
#include "WindowMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

// Runs the page's events until the condition holds.
inline void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Six analogue objects, one per slot, past NULL, DI and DO.
inline void chooseAnalogueSources(CNewScopeView& view) {
    for (int k = 0; k < 6; ++k) {
        auto* list = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source));
        list->setCurrentIndex(k < 2 ? 4 + k : 5 + k);
    }
}

// A single shot of the sources chosen, to its end.
inline void singleShot(CNewScopeView& view) {
    view.m_bWaveShown = 0;
    view.OnSingleShot();
    serveUntil([&view] { return view.m_bWaveShown != 0; });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The analogue sources, then a single shot to its end.
inline void captureOnce(CNewScopeView& view) {
    chooseAnalogueSources(view);
    singleShot(view);
}
