/*
 * Keeps the render target's environment input in step with the scene's sky and sun. The owner
 * hands over the objects through setSkyObject and setSunObject, and update then makes one pass: it
 * sees to a texture environment, follows or drops the daylight, follows the sky, and connects the
 * result. Stored dirty counts, matrix and offset tell what has changed since the last pass, so
 * unchanged parts are not converted again. The member updated carries the reason for a change to
 * the caller, while calc, passed between the steps, decides whether the sky is converted anew.
 */
#include "EnvironmentLinker.h"

#include <cmath>

#include "PluginTagIds.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "materials/ConversionHelpers.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/PluginState.h"
#include "materials/MatManager.h"

namespace {

constexpr Float kTwoPi = 6.28318;


// Bit 0 of LOGOUT switches the messages of this code on.
bool logsEnvironment()
{
    return (LOGOUT.load() & 1) != 0;
}

// The comparison is exact and spares the engine a write when the pin already holds the value.
void setFloatIfDifferent(Zizuza::ApiNode* node, Zizuza::PinId pin, float value)
{
    if (node->getPinFloat(pin) != value)
        node->setPinValue(pin, value, true);
}

// One differing component is enough to write all three.
void setFloat3IfDifferent(Zizuza::ApiNode* node, Zizuza::PinId pin, const Zizuza::Vec3<float>& value)
{
    const Zizuza::Vec3<float> now = node->getPinFloat3(pin);
    if (now.x != value.x || now.y != value.y || now.z != value.z)
        node->setPinValue(pin, value, true);
}

} // namespace

// Offsets are fractions of a full turn and the result is in radians: 0.25 gives about 1.5708.
Zizuza::Vec2<float> skyRotation(const Vector64& offset)
{
    return Zizuza::Vec2<float>::make(float(offset.x * kTwoPi), float(offset.y * kTwoPi));
}

EnvironmentLinker::EnvironmentLinker()
{
    reset();
}

void EnvironmentLinker::reset()
{
    skyTextureInDaylight = 1;
    document = nullptr;
    source = nullptr;
    skyMaterial = nullptr;
    skyTextureTag = nullptr;
    daylightTag = nullptr;
    envType = String();
    skyLink->SetLink(nullptr);
    sunLink->SetLink(nullptr);
    envTagLink->SetLink(nullptr);
    // Deletes the nodes listed for the sky. The environment nodes below are merely forgotten here,
    // not destroyed.
    skyNodes.deleteLinkedNodes();
    envTagDirty = -1;
    updating = 0;
    skyAnimated = 0;
    daylightEnvironment = nullptr;
    textureEnvironment = nullptr;
    skyTexture = nullptr;
    renderTarget = nullptr;
}

// Scene objects are held by link and resolved at each use, so one that has been deleted reads as
// null; callers have to test for that.
BaseObject* EnvironmentLinker::getSkyObject() const
{
    return static_cast<BaseObject*>(skyLink->ForceGetLink());
}

BaseObject* EnvironmentLinker::getSunObject() const
{
    return static_cast<BaseObject*>(sunLink->ForceGetLink());
}

BaseTag* EnvironmentLinker::getEnvTag() const
{
    return static_cast<BaseTag*>(envTagLink->ForceGetLink());
}

void EnvironmentLinker::setSkyObject(BaseObject* sky)
{
    // Read before the link is set below, since the comparison needs the old object.
    BaseObject* previous = getSkyObject();
    if (sky != previous)
    {
        updated = 2;
        BaseTag* tag = sky != nullptr ? getTag(sky, ID_ZIZUZA_ENVIRONMENT_TAG) : nullptr;
        envTagDirty = tag != nullptr ? Int32(tag->GetHDirty(HDIRTYFLAGS_ALL)) : 0;
    }
    skyLink->SetLink(sky);
    // The cached material and tags belong to the old sky, so they go with it.
    if (sky == nullptr)
    {
        skyMaterial = nullptr;
        skyTextureTag = nullptr;
        envTagLink->SetLink(nullptr);
    }
    if (logsEnvironment())
        info(String("SET SKY=") + String::PtrToString(previous));
}

void EnvironmentLinker::setSunObject(BaseObject* sun)
{
    if (sun != getSunObject())
        updated = 1;
    sunLink->SetLink(sun);
}

// A node of some other type leaves envType as it was; an empty input or a missing target clears
// it.
void EnvironmentLinker::findEnvType()
{
    Zizuza::ApiNode* node = renderTarget != nullptr ? renderTarget->inputNode(P_ENVIRONMENT) : nullptr;
    if (node == nullptr)
        envType = String();
    else if (node->type() == NT_ENV_DAYLIGHT)
        envType = String("DayLight");
    else if (node->type() == NT_ENV_TEXTURE)
        envType = String("Texture");
}

// Needs a render target. An environment that is already connected is left alone, so repeated
// passes do not reconnect it.
void EnvironmentLinker::connectEnvironment(Zizuza::ApiNode* environment)
{
    if (renderTarget->connectedNode(P_ENVIRONMENT) != environment)
        renderTarget->connectTo(P_ENVIRONMENT, environment, true, false);
}

// Reads the sky's tags afresh and marks differences from the last pass. With no sky left, a mark
// is set just when a material was known before.
void EnvironmentLinker::checkSkyMat()
{
    BaseObject* sky = getSkyObject();
    if (sky == nullptr)
    {
        if (skyMaterial != nullptr)
            updated = 6;
        skyMaterial = nullptr;
        skyTextureTag = nullptr;
        envTagLink->SetLink(nullptr);
        return;
    }
    BaseTag* envTag = getTag(sky, ID_ZIZUZA_ENVIRONMENT_TAG);
    BaseMaterial* material = nullptr;
    TextureTag* textureTag = nullptr;
    // The whole list is walked, so later tags win: the last texture tag supplies the offset, and
    // the last one that has a material supplies the material.
    for (BaseTag* tag = sky->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        if (tag->IsInstanceOf(Ttexture))
        {
            textureTag = static_cast<TextureTag*>(tag);
            if (BaseMaterial* m = textureTag->GetMaterial())
                material = m;
        }
    skyTextureTag = textureTag;
    // Compared before the link and the material are overwritten below, or no change would ever
    // show. When both differ, the material's 5 replaces the tag's 4.
    if (envTag != getEnvTag())
        updated = 4;
    if (material != skyMaterial)
        updated = 5;
    envTagLink->SetLink(envTag);
    skyMaterial = material;
}

// Zero without a material or texture tag, so a bare sky counts as not shifted.
Vector64 EnvironmentLinker::getSkyOffset() const
{
    if (skyMaterial == nullptr || skyTextureTag == nullptr)
        return Vector64();
    return Vector64(getParameterReal(*skyTextureTag, TEXTURETAG_OFFSETX, 0.0), getParameterReal(*skyTextureTag, TEXTURETAG_OFFSETY, 0.0), 0.0);
}

void EnvironmentLinker::createDayLightEnvironment()
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (renderTarget == nullptr || root == nullptr)
        return;
    daylightEnvironment = Zizuza::ApiNode::create(NT_ENV_DAYLIGHT, *root, false);
    if (daylightEnvironment == nullptr)
        return;
    // The sun direction gets its own internal float node, which updateDayLightEnv later writes
    // through the pin.
    daylightEnvironment->createInternal(P_SUN_DIR, NT_FLOAT, true, true);
    daylightEnvironment->configureEmptyPins();
    renderTarget->connectTo(P_ENVIRONMENT, daylightEnvironment, true, false);
    envType = String("DayLight");
}

// Copies the light and its optional daylight tag to the daylight node. Nothing is written unless
// the light is a distant one and the current environment is daylight.
void EnvironmentLinker::updateDayLightEnv(BaseObject* sun)
{
    if (renderTarget == nullptr || daylightEnvironment == nullptr || sun == nullptr || sun->GetType() != Olight)
        return;
    // Takes the node from the render target again, so the values go to the one in use and not to
    // an older pointer. The test of envType that follows covers its kind.
    daylightEnvironment = renderTarget->inputNode(P_ENVIRONMENT);
    if (daylightEnvironment == nullptr || getParameterLong(*sun, LIGHT_TYPE, -1) != LIGHT_TYPE_DISTANT || envType != String("DayLight"))
        return;
    // The light's brightness is the power until a tag supplies its own; the other values start
    // from the defaults below and are replaced in the same way.
    float power = float(getParameterReal(*sun, LIGHT_BRIGHTNESS, 1.0));
    float turbidity = 2.2f, northOffset = 0.0f, sunSize = 1.0f;
    int model = 1;
    Vector64 skyColour(0.05, 0.3, 1.0), sunsetColour(0.6, 0.12, 0.02);
    if (BaseTag* tag = getTag(sun, ID_ZIZUZA_DAYLIGHT_TAG))
    {
        daylightTag = tag;
        power = float(getParameterReal(*tag, DAYTAG_POWER, power));
        model = getParameterBool(*tag, DAYTAG_MODEL, model) ? 1 : 0;
        turbidity = float(getParameterReal(*tag, DAYTAG_TURBIDITY, turbidity));
        northOffset = float(getParameterReal(*tag, DAYTAG_NORTH_OFFSET, northOffset));
        sunSize = float(getParameterReal(*tag, DAYTAG_SUN_SIZE, sunSize));
        skyColour = getParameterVector(*tag, DAYTAG_SKY_COLOR, skyColour);
        sunsetColour = getParameterVector(*tag, DAYTAG_SUNSET_COLOR, sunsetColour);
        // Here the current member is the fallback, so without a tag both switches keep their last
        // state.
        skyTextureInDaylight = getParameterBool(*tag, DAYTAG_SKY_TEXTURE, skyTextureInDaylight) ? 1 : 0;
        importanceSampling = getParameterBool(*tag, DAYTAG_IMPORTANCE_SAMPLING, importanceSampling) ? 1 : 0;
    }
    const Vector64 axis = sun->GetMg().v3;
    // x and y change sign and z does not. A light shining straight down, axis (0, -1, 0), gives
    // direction (0, 1, 0), the sun overhead, while axis (0, 0, 1) stays as it is.
    setFloat3IfDifferent(daylightEnvironment, P_SUN_DIR, Zizuza::Vec3<float>::make(float(-axis.x), float(-axis.y), float(axis.z)));
    setFloatIfDifferent(daylightEnvironment, P_POWER, power);
    if (daylightEnvironment->getPinInt(P_MODEL) != model)
        daylightEnvironment->setPinValue(P_MODEL, model, true);
    setFloatIfDifferent(daylightEnvironment, P_TURBIDITY, turbidity);
    setFloatIfDifferent(daylightEnvironment, P_NORTHOFFSET, northOffset);
    setFloatIfDifferent(daylightEnvironment, P_SUN_SIZE, sunSize);
    setFloat3IfDifferent(daylightEnvironment, P_SKY_COLOR, engineColour(skyColour));
    setFloat3IfDifferent(daylightEnvironment, P_SUNSET_COLOR, engineColour(sunsetColour));
    if (daylightEnvironment->getPinBool(P_IMPORTANCE_SAMPLING) != (importanceSampling != 0))
        daylightEnvironment->setPinValue(P_IMPORTANCE_SAMPLING, importanceSampling != 0, true);
}

// Makes a plain colour the sky texture. The texture environment is created and connected once and
// then reused; the colour node is new on each call.
void EnvironmentLinker::setDefaultSky()
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (renderTarget == nullptr || root == nullptr)
        return;
    if (textureEnvironment == nullptr)
    {
        textureEnvironment = Zizuza::ApiNode::create(NT_ENV_TEXTURE, *root, true);
        if (textureEnvironment == nullptr)
            return;
        renderTarget->connectTo(P_ENVIRONMENT, textureEnvironment, true, false);
    }
    // The old sky nodes go first, and the new colour is then entered in the same list, so the next
    // change of sky deletes it in turn.
    skyNodes.deleteLinkedNodes();
    Zizuza::ApiNode* colour = Zizuza::ApiNode::create(NT_TEX_RGB, *root, true);
    if (colour == nullptr)
        return;
    skyNodes.addNode(nullptr, 0, colour);
    const Vector64 preset = rvlPrefs != nullptr ? rvlPrefs->envColor : Vector64(0.7, 0.7, 0.7);
    // The preset is an sRGB colour and the node takes linear values: the fallback grey 0.7 becomes
    // about 0.45.
    colour->set(A_VALUE, engineColour(TransformColor(preset, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR)), true);
    skyTexture = colour;
    textureEnvironment->connectTo(P_TEXTURE, colour, true, false);
    envType = String("Texture");
}

// The source is chosen in this order: the environment tag, else the sky's material, else the
// default colour. The texture environment is filled here, but update's last step connects it.
void EnvironmentLinker::convertSkyToZizuza(BaseObject* sky)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (renderTarget == nullptr || root == nullptr)
        return;
    if (textureEnvironment == nullptr)
        textureEnvironment = Zizuza::ApiNode::create(NT_ENV_TEXTURE, *root, true);
    if (textureEnvironment == nullptr)
        return;
    BaseTag* envTag = getEnvTag();
    if (envTag == nullptr)
    {
        if (skyMaterial == nullptr)
        {
            setDefaultSky();
            return;
        }
        // A material of another type, or one with channel 0 off, leaves the present sky standing.
        if (skyMaterial->GetType() != Mmaterial || !static_cast<Material*>(skyMaterial)->GetChannelState(0))
            return;
        skyNodes.deleteLinkedNodes();
        MatManager manager;
        manager.setDocs(document, document);
        Zizuza::ApiNode* diffuse = manager.makeC4DdiffuseNode(static_cast<Material*>(skyMaterial), &skyNodes);
        if (diffuse == nullptr)
            return;
        // Remembered so that followSky can tell on the next pass whether the texture tag has been
        // moved since.
        skyOffset = getSkyOffset();
        skyTexture = diffuse;
        textureEnvironment->connectTo(P_TEXTURE, diffuse, true, false);
        // Engines of this version dropped the pin (their scenes turn the texture's projection).
        if (textureEnvironment->hasPin(P_ROTATION))
            textureEnvironment->setPinValue(P_ROTATION, skyRotation(skyOffset), true);
        // With no environment tag to say otherwise, power is 1 and importance sampling is on.
        textureEnvironment->setPinValue(P_POWER, 1.0f, true);
        textureEnvironment->setPinValue(P_IMPORTANCE_SAMPLING, true, true);
        envType = String("Texture");
        return;
    }
    BaseList2D* texture = getParameterLink(*envTag, ENVTAG_TEXTURE, Xbase);
    const float power = float(getParameterReal(*envTag, ENVTAG_POWER, 1.0));
    const bool sampling = getParameterBool(*envTag, ENVTAG_IMPORTANCE_SAMPLING, 0) != 0;
    const Vector64 rotation = sky != nullptr ? sky->GetAbsRot() : Vector64();
    // The sky's rotation is in radians and is added as a fraction of a turn: a quarter turn, pi /
    // 2, adds 0.25 to the offset.
    const Float u = getParameterReal(*envTag, ENVTAG_OFFSET_U, 0.0) + rotation.x / (2.0 * M_PI);
    const Float v = getParameterReal(*envTag, ENVTAG_OFFSET_V, 0.0) + rotation.y / (2.0 * M_PI);
    if (logsEnvironment())
        info(String("CHANGE ENVIRONMENT TEXTURE FROM TAG ") + String::PtrToString(envTag) + String(" ") + String::PtrToString(texture) + String(" ") +
             String::FloatToString(power));
    // New nodes are gathered apart from skyNodes, so the old ones live until the new texture has
    // taken their place on the pin.
    MatLink fresh;
    Zizuza::ApiNode* converted = nullptr;
    if (texture != nullptr)
    {
        MatManager manager;
        manager.setDocs(document, document);
        converted = manager.convertZizuzaNodes(nullptr, P_UNKNOWN, texture, &fresh);
        // An animated texture makes followSky convert again on each later pass.
        skyAnimated = fresh.animated;
        if (logsEnvironment())
            info(String("SKY ZIZUZA DIFFUSENODE VAR"));
    }
    skyTexture = converted;
    textureEnvironment->connectTo(P_TEXTURE, converted, true, false);
    textureEnvironment->setPinValue(P_POWER, power, true);
    textureEnvironment->setPinValue(P_IMPORTANCE_SAMPLING, sampling, true);
    // The nodes are newly converted, so a zero offset has no earlier shift to undo.
    if (converted != nullptr && (u != 0.0 || v != 0.0))
        if (Zizuza::ApiNode* transform = converted->inputNode(P_TRANSFORM))
            transform->set(A_TRANSLATION, Zizuza::Vec3<float>::make(float(u), float(v), 0.0f), false);
    // The old list has to be deleted before the assignment, which would otherwise lose track of
    // its nodes.
    skyNodes.deleteLinkedNodes();
    skyNodes = fresh;
    envType = String("Texture");
}

// Returns 0 when nothing changed, or when there is no document, no target or a pass is already
// running; otherwise the last reason set. The updating flag keeps a nested call from starting a
// second pass.
Int32 EnvironmentLinker::update(bool force, Zizuza::ApiNode* target)
{
    if (document == nullptr || target == nullptr || updating)
        return 0;
    updating = 1;
    renderTarget = target;
    findEnvType();
    Int32 calc = 0;
    updated = 0;
    // Kept before the steps below move source, since both followSky and the end of this pass
    // compare against it.
    BaseObject* previousSource = source;
    BaseObject* sky = getSkyObject();
    BaseObject* sun = getSunObject();
    Zizuza::ApiNode* connected = renderTarget->inputNode(P_ENVIRONMENT);
    // The default sky may replace the input (and destroy it): only then must the search through
    // every node of the root graph tell whether it still lives. Otherwise it is the live input,
    // whose type tells at once.
    const bool inputReplaced = textureEnvironment == nullptr;
    if (inputReplaced)
        setDefaultSky();
    if (sun == nullptr)
        dropDaylight(connected, inputReplaced);
    else
        calc = followSun(sun, force);
    // A sun without a sky skips this. With neither, it still runs and falls back to the default
    // colour when something asks for conversion.
    if (sky != nullptr || sun == nullptr)
        calc = followSky(sky, sun, force, previousSource, calc);
    connectCurrentEnvironment(sun);
    if (source != previousSource)
        updated = 15;
    if (logsEnvironment())
        info(String("ENV CALC=") + String::IntToString(calc) + String(" force=") + String::IntToString(force ? 1 : 0) + String(" updated=") +
             String::IntToString(updated) + String(" envtag=") + String::PtrToString(getEnvTag()));
    updating = 0;
    return updated;
}

// Called when there is no sun. If the input was replaced, the node may be gone, so its type is not
// asked for; nodeIsValid searches the graph first.
void EnvironmentLinker::dropDaylight(Zizuza::ApiNode* connected, bool inputReplaced)
{
    if (connected != nullptr && (inputReplaced || connected->type() == NT_ENV_DAYLIGHT) &&
        nodeIsValid(Zizuza::ApiProjectManager::rootNodeGraph(), connected, NT_ENV_DAYLIGHT))
    {
        connected->destroy();
        // Clears the member as well, so no later step uses the destroyed node; envType is then
        // read again because the input has changed.
        if (daylightEnvironment == connected)
            daylightEnvironment = nullptr;
        findEnvType();
    }
}

// Creates the daylight if the input is something else, then rewrites it when the tag, its dirty
// count or the light's matrix has changed. The returned calc goes on to followSky, where any value
// above 0 converts the sky too.
Int32 EnvironmentLinker::followSun(BaseObject* sun, bool force)
{
    Int32 calc = 0;
    if (envType != String("DayLight"))
    {
        createDayLightEnvironment();
        updateDayLightEnv(sun);
    }
    BaseTag* tag = getTag(sun, ID_ZIZUZA_DAYLIGHT_TAG);
    if (tag != daylightTag)
        calc = 1;
    const Int32 tagDirty = tag != nullptr ? Int32(tag->GetHDirty(HDIRTYFLAGS_ALL)) : 0;
    if (tagDirty != daylightTagDirty)
        calc = 2;
    if (calc || sun->GetMg() != sunMatrix || updated || force)
    {
        // Stored together with the write, so the next pass compares against what the node was
        // given.
        daylightTag = tag;
        daylightTagDirty = tagDirty;
        sunMatrix = sun->GetMg();
        updateDayLightEnv(sun);
        updated = 3;
    }
    if (daylightEnvironment != nullptr)
        connectEnvironment(daylightEnvironment);
    source = sun;
    return calc;
}

// Collects reasons to convert the sky. Later reasons overwrite earlier ones, which matters just
// for the log, as the conversion asks only whether calc is above 0.
Int32 EnvironmentLinker::followSky(BaseObject* sky, BaseObject* sun, bool force, BaseObject* previousSource, Int32 calc)
{
    // Must come first: the offset, tag and material tests below read what it stores.
    checkSkyMat();
    if (getSkyOffset() != skyOffset)
        calc = 3;
    // A mark left by followSun or checkSkyMat counts as a reason too.
    if (force || updated)
        calc = 10;
    if (envTagChanged(sky, force))
        calc = 5;
    if (skyMaterial != nullptr && sky != nullptr)
    {
        const Int32 materialDirty = Int32(skyMaterial->GetHDirty(HDIRTYFLAGS_ALL) + skyMaterial->GetHDirty(HDIRTYFLAGS(64)));
        if (materialDirty != skyMaterialDirty)
        {
            skyMaterialDirty = materialDirty;
            calc = 6;
        }
        const Int32 dirty = Int32(sky->GetHDirty(HDIRTYFLAGS_ALL));
        if (dirty != skyDirty)
        {
            skyDirty = dirty;
            calc = 7;
        }
    }
    // An animated sky is converted and reported as changed on each pass, even when no dirty count
    // moved.
    if (skyAnimated)
    {
        calc = 12;
        updated = 6;
    }
    // With a sun present, source stays the sun, which followSun has set.
    if (sun == nullptr)
        source = sky;
    if (source != previousSource)
        calc = 11;
    if (calc > 0)
        convertSkyToZizuza(sky);
    return calc;
}

// Adds the counts of sky, tag and linked texture into one number. If 3 + 10 + 7 = 20 was stored
// and the texture moves to 8, the sum 21 shows the change. Without a tag the answer is false, even
// when forced.
bool EnvironmentLinker::envTagChanged(BaseObject* sky, bool force)
{
    BaseTag* envTag = getEnvTag();
    if (envTag == nullptr)
        return false;
    Int32 dirty = sky != nullptr ? Int32(sky->GetHDirty(HDIRTYFLAGS(4))) : 0;
    dirty += Int32(envTag->GetHDirty(HDIRTYFLAGS_ALL));
    if (BaseList2D* texture = getParameterLink(*envTag, ENVTAG_TEXTURE, Xbase))
        dirty += Int32(texture->GetHDirty(HDIRTYFLAGS_ALL));
    if (dirty == envTagDirty && !force)
        return false;
    if (logsEnvironment())
        info(String("ENVTAG UPDATED: ") + String::IntToString(dirty));
    updated = 6;
    envTagDirty = dirty;
    return true;
}

// Without a sun the texture environment becomes the input. With one, the daylight stays there and
// takes the sky's texture on its own pin, provided the tag's switch allows it.
void EnvironmentLinker::connectCurrentEnvironment(BaseObject* sun)
{
    if (sun == nullptr)
    {
        if (textureEnvironment != nullptr)
            connectEnvironment(textureEnvironment);
        return;
    }
    if (!skyTextureInDaylight || daylightEnvironment == nullptr)
        return;
    // Connected just on a difference, so an unchanged pass does not report an update.
    if (daylightEnvironment->connectedNode(P_TEXTURE) != skyTexture)
    {
        updated = 1;
        daylightEnvironment->connectTo(P_TEXTURE, skyTexture, true, false);
    }
    // updateDayLightEnv runs when something gave it cause; this check is made on each pass that
    // gets here.
    if (daylightEnvironment->getPinBool(P_IMPORTANCE_SAMPLING) != (importanceSampling != 0))
        daylightEnvironment->setPinValue(P_IMPORTANCE_SAMPLING, importanceSampling != 0, true);
}
