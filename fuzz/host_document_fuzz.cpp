// The host stand-in's document reader over arbitrary bytes: a document file of ours (nodes with
// their containers, user data, unique ids, branches, children and plug-in data) loads as a
// document or as nothing.
#include "BaseDocument.h"
#include "DocumentFile.h"
#include "FuzzHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzSupport::startHostSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const Filename file(String(fuzzSupport::scratchFile("input.scene", bytes, size).c_str()));
    BaseDocument* document = LoadDocument(file, SCENEFILTER_0, nullptr);
    if (document != nullptr)
        BaseDocument::Free(document);
    return 0;
}
