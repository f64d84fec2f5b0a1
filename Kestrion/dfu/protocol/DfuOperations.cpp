/*
 * Keeps the running DFU operations in one shared list, which also decides which handles are valid.
 * A launch builds a worker, reads its constructor's verdict and starts it; status and stop look
 * the pointer up before using it. A stop, or the module's exit, ends the worker before deleting
 * it.
 */
#include "DfuOperations.h"

#include "CDFUThread.h"
#include "DfuModules.h"

#include <algorithm>
#include <new>

namespace {

std::vector<CDownloadThread*>::iterator find(CDownloadThread* operation) {
    return std::find(DfuOperationList.begin(), DfuOperationList.end(), operation);
}

} // namespace

DfuResult DfuLaunchOperation(DfuOperationRecord* record, CDownloadThread** operation) {
    if (!record)
        return kDfuUnknownHandle;
    // Returns before a worker exists, so *operation keeps whatever the caller had in it.
    if (record->operation <= 2)
        return kDfuSuccess;
    if (record->operation != kDfuOperationErase && record->operation != kDfuOperationDownload)
        return kDfuUnknownHandle;
    auto* thread = new (std::nothrow) CDownloadThread(*record);
    if (!thread)
        return kDfuUnknownHandle;
    // The constructor reports through the caller's record, so a refused worker is deleted before
    // it ever enters the list.
    if (record->errorCode != kDfuSuccess) {
        delete thread;
        return record->errorCode;
    }
    DfuOperationList.push_back(thread);
    if (!thread->Begin()) {
        DfuOperationList.pop_back();
        delete thread;
        return kDfuRequestFailed;
    }
    if (operation)
        *operation = thread;
    return kDfuSuccess;
}

DfuResult DfuGetOperationStatus(CDownloadThread* operation, DfuOperationRecord* record) {
    if (find(operation) == DfuOperationList.end() || !record)
        return kDfuUnknownHandle;
    operation->GetStatus(record);
    return kDfuSuccess;
}

DfuResult DfuStopOperation(CDownloadThread* operation, DfuOperationRecord* record) {
    const auto it = find(operation);
    if (it == DfuOperationList.end())
        return kDfuUnknownHandle;
    // Stopping first makes the copied record the final one, and the copy has to come before the
    // delete.
    operation->Stop(nullptr);
    if (record)
        operation->GetStatus(record);
    DfuOperationList.erase(it);
    delete operation;
    return kDfuSuccess;
}

int CDfuProtocolModule::ExitInstance() {
    for (CDownloadThread* operation : DfuOperationList) {
        operation->Stop(nullptr);
        delete operation;
    }
    DfuOperationList.clear();
    return 0;
}

CDfuProtocolModule::~CDfuProtocolModule() {
    // A worker still running at program end is stopped (ABORT, close) rather than left joinable.
    ExitInstance();
}
