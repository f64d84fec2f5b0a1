#pragma once

// A page's toolbar: command ids in order (0 a separator), with their icons and tooltips (a
// language key, or a literal text), and whether the button is a check button.
struct ToolEntry {
    int id = 0;
    const char* icon = nullptr;
    const char* tip = nullptr;
    bool literal = false;
    bool check = false;
};
