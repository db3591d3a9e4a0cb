// The stored passes as image files: one layered file, or one file per pass, through the host's
// image writers. The final frames and the Live Viewer's menu both save through these.
#include "ImageManager.h"

#include <algorithm>
#include <vector>

#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"

namespace {

void logNotSaved(const String& path)
{
    // The tests look for this text to the letter, spelling included, so a change of wording has to
    // be made there as well.
    info(String("Image:") + path + String(" could'nt be saved!!!!"));
}

// The engine counts OpenEXR's compressions from 1, the host from 0.
Int32 hostExrCompression(PassExrCompression compression)
{
    // Values from NO_COMPRESSION to B44A move down by one, so 1 becomes 0. A value outside that
    // range, such as 0, gives 3 instead of an index the host was not meant to get.
    const Int32 value = Int32(compression);
    return value >= Int32(PassExrCompression::NO_COMPRESSION) && value <= Int32(PassExrCompression::B44A) ? value - 1 : 3;
}

String layerShortName(const MultipassBitmap& layer)
{
    const Int32 passId = layer.GetParameter(MPBTYPE_USERID).GetInt32();
    const Int32 subId = layer.GetParameter(MPBTYPE_USERSUBID).GetInt32();
    String name(Zizuza::ApiInfo::renderPassShortName(Zizuza::RenderPassId(passId)));
    // The sub id keeps two layers of one pass apart: sub id 2 adds "_2", while 0 leaves the short
    // name bare.
    if (subId != 0)
        name += String("_") + String::IntToString(subId);
    return name;
}

// A PSD's composite image is what most viewers show of the file: the top layer (the last one
// saved), as flattening the opaque layers gives it, rather than the empty base image.
void compositeFromTopLayer(MultipassBitmap& bitmap)
{
    MultipassBitmap* top = nullptr;
    // No break here: a later layer marked for saving replaces an earlier one, so top ends as the
    // last of them. Null layers and layers not marked are passed over, and with none left the base
    // image stays as it is.
    for (Int32 i = 0; i < bitmap.GetLayerCount(); ++i)
        if (MultipassBitmap* layer = bitmap.GetLayerNum(i); layer != nullptr && layer->GetParameter(MPBTYPE_SAVE).GetBool())
            top = layer;
    if (top == nullptr)
        return;
    const Int32 w = bitmap.GetBw();
    // Four floats a pixel. The max keeps a negative width from turning into a huge size_t.
    std::vector<float> row(size_t(std::max(w, 0)) * 4);
    for (Int32 y = 0; y < bitmap.GetBh(); ++y)
    {
        // Reading and writing use the same 16-byte step and the same colour mode, so the row
        // passes through as floats without a change of layout. Width and height are the base
        // bitmap's, not the layer's.
        top->GetPixelCnt(0, y, w, reinterpret_cast<UChar*>(row.data()), 16, COLORMODE_ARGBf, PIXELCNT_0);
        bitmap.SetPixelCnt(0, y, w, reinterpret_cast<UChar*>(row.data()), 16, COLORMODE_ARGBf, PIXELCNT_0);
    }
}

} // namespace

BaseContainer exrSaveOptions(PassExrCompression compression, bool half)
{
    // The settings sit one level down: container 0 of the options holds the compression under 0
    // and the half-float switch under 1. With half false the layers are written as 32-bit floats,
    // which the EXR test reads back from the header.
    BaseContainer exr;
    exr.SetInt32(0, hostExrCompression(compression));
    exr.SetBool(1, half);
    BaseContainer options;
    options.SetContainer(0, exr);
    return options;
}

bool cImageState::saveAsAllPasses(String name, int format, String extension, SAVEBIT bits, BaseContainer* options,
                                  const ColorProfile* profile)
{
    Filename file(name);
    // This check comes before the dialog, so the user is not asked for a file when there is
    // nothing to write.
    if (multiBitmap == nullptr || multiBitmap->GetLayerCount() == 0)
    {
        logNotSaved(name);
        return false;
    }
    // An empty name means that the user picks the file. Cancelling returns false without a console
    // line, unlike a save that fails.
    if (!name.Content() &&
        !file.FileSelect(FILESELECTTYPE_IMAGES, FILESELECT_SAVE, String("Save all passes as ") + extension, extension))
        return false;
    if (profile != nullptr)
        multiBitmap->SetColorProfile(profile);
    if (format == FILTER_PSD || format == FILTER_PSB)
        compositeFromTopLayer(*multiBitmap);
    // The multilayer bit is added here whatever the caller passes. A failure logs file and not
    // name, as name is still empty when the path came from the dialog.
    if (multiBitmap->Save(file, format, options, bits | SAVEBIT_MULTILAYER) != IMAGERESULT_OK)
    {
        logNotSaved(file.GetString());
        return false;
    }
    return true;
}

bool cImageState::savePassesAsZizuzaEXR(Zizuza::ApiNode* renderTarget, String path, PassExrCompression compression)
{
    // Images come from the engine's one render target: another node has none of them.
    if (renderTarget == nullptr || renderTarget != Zizuza::ApiRenderEngine::getRenderTargetNode())
    {
        logNotSaved(path);
        return false;
    }
    // Passes already stored in this state are written as they are; only a state without a bitmap
    // fetches them now. If that gives no layers, saveAsAllPasses logs the path and returns false.
    if (multiBitmap == nullptr)
        storeAllRenderPasses(1, Zizuza::HDR_TONEMAP, 0, 1);
    BaseContainer options = exrSaveOptions(compression, false);
    return saveAsAllPasses(path, FILTER_EXR, String("exr"), SAVEBIT_ALPHA | SAVEBIT_32BITCHANNELS,
                           &options, ColorProfile::GetDefaultLinearRGB());
}

Int32 cImageState::savePassFiles(const std::function<Filename(const String& shortName)>& fileFor, Int32 format, SAVEBIT bits,
                                 const ColorProfile* profile, bool makeFolders, const std::function<bool()>& stop)
{
    // Counts the files really written. A layer that fails is logged and the loop goes on, so the
    // result can be lower than the layer count.
    Int32 written = 0;
    const Int32 count = multiBitmap != nullptr ? multiBitmap->GetLayerCount() : 0;
    // stop is asked before each layer and must hold a callable, as calling an empty std::function
    // throws. Files written before the stop stay and are counted.
    for (Int32 i = 0; i < count && !stop(); ++i)
    {
        MultipassBitmap* layer = multiBitmap->GetLayerNum(i);
        if (layer == nullptr)
            continue;
        // fileFor has to give different paths for different short names, or a later layer goes to
        // the path of an earlier one.
        const Filename path = fileFor(layerShortName(*layer));
        // The result of making the folder is not looked at here; a folder that could not be made
        // shows up as a failed save below.
        if (makeFolders && !GeFExist(path.GetDirectory(), true))
            GeFCreateDir(path.GetDirectory());
        if (profile != nullptr)
            layer->SetColorProfile(profile);
        // Both conditions count: a layer with user id 100000 or more takes SavePngWithAlpha only
        // for PNG, and in other formats it is saved like the rest.
        const bool opaquePng = format == FILTER_PNG && layer->GetParameter(MPBTYPE_USERID).GetInt32() >= 100000;
        const bool saved = opaquePng ? SavePngWithAlpha(layer, path.GetString(), format, bits) == IMAGERESULT_OK
                                     : layer->Save(path, format, nullptr, bits) == IMAGERESULT_OK;
        if (saved)
            ++written;
        else
            logNotSaved(path.GetString());
    }
    return written;
}

bool saveLiveViewerPassesAsExr(const Filename& file)
{
    cImageState state;
    // Without settings the render target is null, which savePassesAsZizuzaEXR refuses and logs. An
    // empty file name leads on to the dialog in saveAsAllPasses.
    return state.savePassesAsZizuzaEXR(mySettings != nullptr ? mySettings->getRT() : nullptr, file.GetString(), PassExrCompression::ZIP);
}

bool saveLiveViewerPassesAsPsd()
{
    cImageState state;
    // The passes are stored before the dialog opens, so the file shows the render as it was when
    // the command ran, not when the user confirmed.
    state.storeAllRenderPasses(1, Zizuza::HDR_TONEMAP, 0, 1);
    return state.saveAsAllPasses(String(), FILTER_PSD, String("psd"), SAVEBIT_MULTILAYER);
}
