#pragma once

#include "CNewScopeContiPathDlg.h"

// The folder of the wave files: a tree of the folders and an edit with the chosen path; "设 定"
// stores the edit's path in path.ini ([Path] VirtualScopePath), where the page's open command
// starts, and keeps the dialog open. Modal. No window of the program opens it (only its tests
// do): the wave view's open command reads the folder it stores.
class CScopePathSetDlg : public CNewScopeContiPathDlg {
public:
    static constexpr int IDD = 142;

    explicit CScopePathSetDlg(QWidget* parent = nullptr);

    // Selects the typed folder in the tree; says so when the tree has no such folder.
    void CheckPath();
};
