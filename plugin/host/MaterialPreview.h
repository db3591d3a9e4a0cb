// The host's material preview: the messages it sends a material while the attribute manager
// shows its preview (the session's renderMaterialPreview), and their records.
#pragma once

#include "HostTypes.h"

class BaseContainer;
class BaseMaterial;
class GeData;
class BaseDocument;
class BaseBitmap;
class BaseThread;

// Message ids. The names but the image request's are stand-in choices.
enum : Int32 {
    MATPREVIEW_CAN_GENERATE = 1011142,  // may the material draw now? (no data)
    MATPREVIEW_GET_PREVIEW_ID = 1011143,  // MatPreviewGetPreviewId
    MATPREVIEW_GET_OBJECT_INFO = 1011147,  // MatPreviewObjectInfo
    MATPREVIEW_GENERATE_IMAGE = 1011148,  // MatPreviewGenerateImage
    MATPREVIEW_PREPARE_SCENE = 1011149,  // MatPreviewPrepareScene
};

// The material tells which parameter holds its preview data.
struct MatPreviewGetPreviewId
{
    Int32 id = 0;
};

// 1, x, x, x: the material draws its preview itself; x, 1, x, x: in a scene of its own.
struct MatPreviewObjectInfo
{
    Int32 handlePreview = 0;
    Int32 ownScene = 0;
    Int32 noStandardScene = 0;
    Int32 flags = 0;
};

struct MatPreviewPrepareScene
{
    BaseDocument* doc = nullptr;
};

struct MatPreviewGenerateImage
{
    BaseDocument* doc = nullptr;
    BaseBitmap* bmp = nullptr;
    BaseThread* thread = nullptr;
    Int32 result = 0;  // a RENDERRESULT
    Bool skip = false;
    Bool editorPreview = false;
};

// A material's parameters of the preview data type (1011153) through its container: the getter
// hands out the stored value (the default value when there is none) and says it handled the
// read; the setter stores the value. Stand-in choice: the dirty count and the material are
// taken and not used, as the host draws no preview of its own.
Bool GetDParameterPreview(const BaseContainer* bc, GeData* data, DESCFLAGS_GET& flags, Int32 id, Int32 dirty, BaseMaterial* material);
Bool SetDParameterPreview(BaseContainer* bc, const GeData* data, DESCFLAGS_SET& flags, Int32 id);
