#pragma once

#include <vector>

class CDFUFile;
class CImage;

// The file layer's module object. Nothing calls ExitInstance in the program; it is there for a
// caller that wants everything the layer still holds destroyed.
class CDfuFilesModule {
public:
    // Destroys every listed image, then every listed file (closing it), and empties both lists.
    int ExitInstance();
};

// The objects each layer has handed out. A handle is an object's address and is valid while the
// object is in its list; lookups compare addresses in list order. The lists are changed only by
// the layers' API functions, on the user-interface thread.
extern std::vector<CDFUFile*> DfuFileList;
extern std::vector<CImage*> DfuImageList;
extern CDfuFilesModule theDfuFilesModule;
