#pragma once

// A modeless tool that the main frame forgets when it closes: when framePointer is this tool, it
// is cleared and the tool freed once its close is over, so that the next command builds a new
// one.
template <class Tool> void ForgetTool(Tool* tool, Tool*& framePointer) {
    if (framePointer == tool) {
        framePointer = nullptr;
        tool->deleteLater();
    }
}
