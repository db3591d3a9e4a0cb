// The controller's motion-blur switches, read from the plug-in's camera tag.
#include "LiveMotionBlur.h"

#include "zizuzaLive.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/HostRelease.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/SpaceConversion.h"

namespace {

// Motion-blur parameters of the camera tag.
enum : Int32 {
    CAMERATAG_MOTION_BLUR = 1448,
    CAMERATAG_SHUTTER_TIME = 1449,
    CAMERATAG_SHUTTER_ALIGNMENT = 1451,
    CAMERATAG_SHUTTER_OFFSET = 1452,
    CAMERATAG_PREROLL = 1453,
};

} // namespace

// Works out the blur switches and shutter values that the sampling methods read later. Without a
// ready engine, a document or a camera, all of them keep their earlier values; a null camera
// stands for the active camera of the live document.
void LiveMotionBlur::checkMotionBlur(BaseObject* camera)
{
    if (!live.interfaceReady.load() || live.activeDocument == nullptr)
        return;
    if (camera == nullptr)
        camera = activeCamera(live.activeDocument);
    if (camera == nullptr)
        return;
    const bool finalRender = live.finalRenderActive.load() != 0;
    // Cleared first so that a camera without the plug-in's tag ends with camera blur off; the
    // shutter values then stay as they were.
    live.cameraMotionBlur = 0;
    if (finalRender && live.finalBlurMode == 0)
        return;
    if (BaseTag* tag = getTag(camera, ID_ZIZUZA_CAMERA_TAG))
    {
        live.cameraMotionBlur = getParameterBool(*tag, CAMERATAG_MOTION_BLUR, 0) ? 1 : 0;
        // The tag's reals are kept at single precision, as the camera export sends them.
        live.shutterTime = Float(Float32(getParameterReal(*tag, CAMERATAG_SHUTTER_TIME, 0.0)));
        live.shutterOffset = Float(Float32(getParameterReal(*tag, CAMERATAG_SHUTTER_OFFSET, 0.0)));
        live.shutterAlignment = getParameterLong(*tag, CAMERATAG_SHUTTER_ALIGNMENT, 1);
        live.prerollFrames = getParameterLong(*tag, CAMERATAG_PREROLL, 25);
    }
    // In a final render object blur follows the camera's switch only in mode 2, so mode 1 with the
    // switch on blurs the camera alone. In the live render the user's preference decides, and
    // missing preferences count as on.
    if (finalRender)
        live.objectMotionBlur = live.finalBlurMode == 2 ? live.cameraMotionBlur : 0;
    else
        live.objectMotionBlur = live.cameraMotionBlur && (rvlPrefs == nullptr || rvlPrefs->objectMotionBlur) ? 1 : 0;
}

void LiveMotionBlur::sampleMotion(BaseDocument* doc)
{
    // Handed over even when both switches are off and nothing is sampled.
    live.motionProcessor.setPreroll(live.prerollFrames);
    if (doc == nullptr || (!live.objectMotionBlur && !live.cameraMotionBlur))
        return;
    // Raised to at least 1, since the frame number below cannot be worked out from a rate of 0.
    const Int32 fps = std::max(doc->GetFps(), Int32(1));
    // States and samples of an earlier time go first, so that they cannot mix with the new ones.
    live.cameraMotion.removeAllStates();
    live.motionProcessor.free();
    // calculate needs a successful init. It takes the shutter time in frames: 24 fps and 0.5 s
    // make 12.
    if (live.motionProcessor.init(doc))
        live.motionProcessor.calculate(Float(doc->GetTime().GetFrame(fps)), Float(fps) * live.shutterTime, live.shutterOffset,
                                       live.shutterAlignment, sceneScale);
}

namespace {

// Tags that drive an object and the links through which they do.
struct DrivingTag
{
    Int32 type;
    // The values behind each list live as long as the static table they initialise. A DrivingTag
    // filled by assignment from a temporary list would be left pointing at values that are gone.
    std::initializer_list<Int32> links;
};
const DrivingTag kDrivingTags[] = {
    {5676, {1001}},
    {5699, {1001}},
    {1027743, {100009, 100010}},
    {1027742, {100903, 100300, 100302, 100303, 100202, 100203}},
    {1028270, {100201, 100213, 100224}},
};
constexpr Int32 kDrivingTagInExclude = 100002;
// The table's row of this type counts only when cloneListFollowsCharacterTags() agrees.
constexpr Int32 kTagFollowedFromR15 = 1028270;

// op must not be null, as it is read before any test.
BaseObject* topLevelOf(BaseObject* op)
{
    while (op->GetUp() != nullptr)
        op = op->GetUp();
    return op;
}

// The child indices from the top-level ancestor down to op.
std::vector<Int32> pathBelowTop(BaseObject* op)
{
    // The third child of the second child of a top-level object gives {1, 2}; a top-level object
    // gives an empty path.
    std::vector<Int32> path;
    for (; op->GetUp() != nullptr; op = op->GetUp())
    {
        Int32 index = 0;
        for (BaseObject* sibling = op->GetPred(); sibling != nullptr; sibling = sibling->GetPred())
            ++index;
        path.insert(path.begin(), index);
    }
    return path;
}

// Reverses pathBelowTop on a clone: {1, 2} means down, one step on, down, two steps on. An empty
// path returns top itself, and a hierarchy that ends too early returns null.
BaseObject* followPath(BaseObject* top, const std::vector<Int32>& path)
{
    BaseObject* op = top;
    for (Int32 index : path)
    {
        op = op != nullptr ? op->GetDown() : nullptr;
        for (Int32 i = 0; i < index && op != nullptr; ++i)
            op = op->GetNext();
    }
    return op;
}

// Works depth first: whatever drives the object through its tags enters the list before the
// object's own top-level ancestor. The visited set ends the recursion when objects drive each
// other in a circle, and an empty link ends its branch as a null object.
void addCloneRoots(GeDynamicArray<BaseObject*>& list, BaseObject* object, BaseDocument* doc, std::set<BaseObject*>& visited)
{
    if (object == nullptr || !visited.insert(object).second)
        return;
    for (BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        for (const DrivingTag& driving : kDrivingTags)
        {
            if (tag->GetType() != driving.type || (driving.type == kTagFollowedFromR15 && !cloneListFollowsCharacterTags()))
                continue;
            // Asking for Obase limits the link to objects, which the cast relies on.
            for (Int32 id : driving.links)
                addCloneRoots(list, static_cast<BaseObject*>(getParameterLink(*tag, id, Obase)), doc, visited);
            if (driving.type == 1027743)
            {
                GeData data;
                if (tag->GetParameter(DescID(kDrivingTagInExclude), data, DESCFLAGS_GET_0))
                    if (auto* objects = static_cast<const InExcludeData*>(data.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST)))
                        for (Int32 i = 0; i < objects->GetObjectCount(); ++i)
                            addCloneRoots(list, static_cast<BaseObject*>(objects->ObjectFromIndex(doc, i)), doc, visited);
            }
        }
    BaseObject* top = topLevelOf(object);
    // visited knows single objects, not their ancestors, so two objects below the same ancestor
    // both arrive here. A second entry would put a second clone of the hierarchy into the proxy
    // document.
    for (Int i = 0; i < list.GetCount(); ++i)
        if (list[i] == top)
            return;
    list.Push(top);
}

} // namespace

// Entries already in the list are kept and not doubled. Without a live document the object's own
// document serves to resolve the links.
void LiveMotionBlur::addToCloneList(GeDynamicArray<BaseObject*>& list, BaseObject* object, AliasTrans&)
{
    std::set<BaseObject*> visited;
    BaseDocument* doc = live.activeDocument != nullptr ? live.activeDocument : (object != nullptr ? object->GetDocument() : nullptr);
    addCloneRoots(list, object, doc, visited);
}

// Samples the camera in a small temporary document, so that the user's document need not be moved
// through time. Returns the number of samples written; the three arrays need room for each frame,
// up to kMaxCameraSamples.
Int32 LiveMotionBlur::makeProxyScene(BaseDocument* doc, BaseObject* camera, Float, Float, GeDynamicArray<Float>& frames,
                                     Zizuza::Vec3<float>* positions, Zizuza::Vec3<float>* targets, Zizuza::Vec3<float>* ups)
{
    if (doc == nullptr || camera == nullptr)
        return 0;
    AliasTrans* trans = AliasTrans::Alloc();
    if (trans == nullptr || !trans->Init(doc))
    {
        AliasTrans::Free(trans);
        return 0;
    }
    BaseDocument* proxy = BaseDocument::Alloc();
    // With the same time range and frame rate, a frame number means the same moment in both
    // documents.
    proxy->SetMinTime(doc->GetMinTime());
    proxy->SetMaxTime(doc->GetMaxTime());
    const Int32 fps = doc->GetFps();
    proxy->SetFps(fps);
    GeDynamicArray<BaseObject*> list;
    addToCloneList(list, camera, *trans);
    // The user's camera keeps its name: its clone is found by its place below the clone of
    // its top-level object.
    BaseObject* cameraTop = topLevelOf(camera);
    const std::vector<Int32> cameraPath = pathBelowTop(camera);
    BaseObject* proxyCamera = nullptr;
    for (Int i = 0; i < list.GetCount(); ++i)
    {
        auto* clone = static_cast<BaseObject*>(list[i]->GetClone(COPYFLAGS_0, trans));
        if (clone == nullptr)
            continue;
        proxy->InsertObject(clone, nullptr, nullptr);
        if (list[i] == cameraTop)
            proxyCamera = followPath(clone, cameraPath);
    }
    // Until this call, links inside the clones still lead to the originals. It has to come after
    // the last clone and before the first evaluation, or a constraint would follow an object in
    // the user's document, which does not move with the proxy's time.
    trans->Translate(true);
    AliasTrans::Free(trans);
    Int32 n = 0;
    // A failed clone or a path that leads to something other than a camera gives 0 samples; the
    // proxy is still freed below.
    if (proxyCamera == nullptr || !proxyCamera->IsInstanceOf(Ocamera))
        info(String("***ERROR cam clone is NULL!!!!"));
    else
        for (Int i = 0; i < frames.GetCount() && n < live.kMaxCameraSamples; ++i)
        {
            const Float t = frames[i];
            proxy->SetTime(BaseTime(t, Float(fps)));
            // The proxy is evaluated after each change of time; without it the camera would be
            // read in the pose of the sample before.
            proxy->ExecutePasses(nullptr, true, true, true, BUILDFLAGS(4));
            Vector64 pos, target, up;
            getCamPos(proxyCamera, getTag(proxyCamera, ID_ZIZUZA_CAMERA_TAG), pos, target, up, sceneScale);
            // The engine's z axis runs the other way: a host position of (10, 20, 30) goes out as
            // (10, 20, -30), and target and up vector follow the same rule.
            positions[n] = Zizuza::Vec3<float>::make(float(pos.x), float(pos.y), float(-pos.z));
            targets[n] = Zizuza::Vec3<float>::make(float(target.x), float(target.y), float(-target.z));
            ups[n] = Zizuza::Vec3<float>::make(float(up.x), float(up.y), float(-up.z));
            // Sample times are in seconds: frame 12.5 at 25 fps is 0.5.
            live.sampleTimes[n] = float(t / Float(fps));
            ++n;
        }
    BaseDocument::Free(proxy);
    return n;
}

// Lays out the sample frames, fetches the camera's vectors for them and animates the camera node's
// pins. The live render takes the vectors from a proxy scene, the final render from the states
// held in cameraMotion. Returns 0 without touching the pins when there is no sample.
Int32 LiveMotionBlur::generateCameraMoBlur(BaseObject* camera, BaseTag*, Zizuza::ApiNode* cameraNode, Float, Float32, Int32 alignment)
{
    BaseDocument* doc = camera != nullptr ? camera->GetDocument() : nullptr;
    if (doc == nullptr || cameraNode == nullptr || doc->GetFps() <= 0)
        return 0;
    const Float fps = Float(doc->GetFps());
    const Float frame = Float(doc->GetTime().GetFrame(fps));
    Float32 first = 0.0f, last = 0.0f;
    live.motionProcessor.calcFrameRangeForObjects(doc, frame, live.shutterOffset, alignment, first, last);
    const Float rate = live.motionProcessor.samplesPerFrame > 0.0f ? Float(live.motionProcessor.samplesPerFrame) : 1.0;
    GeDynamicArray<Float> frames;
    for (Int k = 0;; ++k)
    {
        // Computed from k instead of summed up, so that rounding does not pile up; the 0.001 below
        // still admits a last frame that lands slightly too high. A range of 10 to 11 at 4 samples
        // per frame gives 10, 10.25, 10.5, 10.75 and 11.
        const Float t = Float(first) + Float(k) / rate;
        if (t > Float(last) + 0.001)
            break;
        if (frames.GetCount() == live.kMaxCameraSamples)
        {
            info(String("camera motion blur: samples beyond ") + String::IntToString(live.kMaxCameraSamples) + String(" are left out"));
            break;
        }
        frames.Push(t);
    }
    // One entry more than there are frames, so that data() points at storage even when the range
    // is empty.
    std::vector<Zizuza::Vec3<float>> positions(size_t(frames.GetCount()) + 1), targets(positions.size()), ups(positions.size());
    Int32 n = 0;
    if (!live.finalRenderActive.load())
        n = makeProxyScene(doc, camera, 0.0, 0.0, frames, positions.data(), targets.data(), ups.data());
    else
        for (Int i = 0; i < frames.GetCount(); ++i)
        {
            Vector64 pos, target, up;
            // A frame without a state is left out and n stays, which keeps times and vectors
            // paired: of frames 10, 11 and 12 with 11 missing, 10 and 12 fill slots 0 and 1.
            if (!live.cameraMotion.getCameraVectors(frames[i], pos, target, up))
                continue;
            live.sampleTimes[n] = float(frames[i] / fps);
            positions[size_t(n)] = Zizuza::Vec3<float>::make(float(pos.x), float(pos.y), float(-pos.z));
            targets[size_t(n)] = Zizuza::Vec3<float>::make(float(target.x), float(target.y), float(-target.z));
            ups[size_t(n)] = Zizuza::Vec3<float>::make(float(up.x), float(up.y), float(-up.z));
            ++n;
        }
    if (n == 0)
        return 0;
    const Zizuza::ApiTimeSampling sampling(live.sampleTimes, size_t(n), 0.0f);
    const std::pair<Zizuza::PinId, const std::vector<Zizuza::Vec3<float>>*> pins[] = {
        {P_POSITION, &positions}, {P_TARGET, &targets}, {P_UP, &ups}};
    // The three pins share one sampling, so entry i of each belongs to sampleTimes[i]. A pin
    // without a connected node is passed over.
    for (const auto& [pin, values] : pins)
        if (Zizuza::ApiNode* value = cameraNode->connectedNode(pin))
            value->setAnim(A_VALUE, sampling, values->data(), size_t(n), true);
    return 1;
}
