// The firmware-upgrade stack's global state, defined in this one file so that it is constructed
// in this order (static construction is ordered only within a file).
#include "DfuModules.h"

#include "files/CDFUFile.h"
#include "files/CImage.h"

std::vector<CDFUFile*> DfuFileList;
std::vector<CImage*> DfuImageList;
CDfuFilesModule theDfuFilesModule;

int CDfuFilesModule::ExitInstance() {
    for (CImage* image : DfuImageList)
        delete image;
    DfuImageList.clear();
    for (CDFUFile* file : DfuFileList)
        delete file;
    DfuFileList.clear();
    return 0;
}
