// The engine's environment kept in step with the host scene: with a sun (a distant host light,
// optionally carrying the plug-in's daylight tag) a daylight environment whose sun follows the
// light; otherwise a texture environment whose texture comes from the sky's environment tag, the
// colour channel of the sky's material, or the preferences' plain colour.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"
#include "materials/MatLink.h"

class EnvironmentLinker
{
public:
    EnvironmentLinker();
    EnvironmentLinker(const EnvironmentLinker&) = delete;
    EnvironmentLinker& operator=(const EnvironmentLinker&) = delete;

    // Forgets the engine nodes (the project's reset removes them) and every link.
    void reset();
    void setDocs(BaseDocument* doc) { document = doc; }
    void setSkyObject(BaseObject* sky);
    void setSunObject(BaseObject* sun);
    BaseObject* getSkyObject() const;
    BaseObject* getSunObject() const;
    BaseTag* getEnvTag() const;
    void setEnvTag(BaseTag* tag) { envTagLink->SetLink(tag); }
    // The change code (0 nothing; 1 sun; 2 sky; 3 daylight; 4 environment tag; 5 sky material;
    // 6 texture converted again or material removed; 15 another source).
    Int32 update(bool force, Zizuza::ApiNode* target);

    void findEnvType();
    void createDayLightEnvironment();
    void updateDayLightEnv(BaseObject* sun);
    void setDefaultSky();
    void checkSkyMat();
    Vector64 getSkyOffset() const;
    void convertSkyToZizuza(BaseObject* sky);

    Int32 updating = 0;
    Int32 skyAnimated = 0;
    Int32 skyTextureInDaylight = 1;
    Int32 importanceSampling = 0;
    Int32 updated = 0;
    Vector64 skyOffset;
    BaseDocument* document = nullptr;
    BaseObject* source = nullptr;
    Matrix64 sunMatrix;
    MatLink skyNodes;
    BaseMaterial* skyMaterial = nullptr;
    TextureTag* skyTextureTag = nullptr;
    BaseTag* daylightTag = nullptr;
    Int32 envTagDirty = -1;
    Int32 daylightTagDirty = 0;
    Int32 skyDirty = 0;
    Int32 skyMaterialDirty = 0;
    Zizuza::ApiNode* daylightEnvironment = nullptr;
    Zizuza::ApiNode* textureEnvironment = nullptr;
    Zizuza::ApiNode* skyTexture = nullptr;
    Zizuza::ApiNode* renderTarget = nullptr;
    AutoAlloc<BaseLink> skyLink, sunLink, envTagLink;
    String envType;

private:
    void connectEnvironment(Zizuza::ApiNode* environment);
    // The steps of an update: the daylight environment gone with its sun, the sun followed, the
    // sky and its environment tag followed (each returns the reason it found to convert the
    // sky again, 0 for none), and the environment of the source connected.
    void dropDaylight(Zizuza::ApiNode* connected, bool inputReplaced);
    Int32 followSun(BaseObject* sun, bool force);
    Int32 followSky(BaseObject* sky, BaseObject* sun, bool force, BaseObject* previousSource, Int32 calc);
    bool envTagChanged(BaseObject* sky, bool force);
    void connectCurrentEnvironment(BaseObject* sun);
};

// The texture environment's rotation for the sky texture tag's offsets: a whole turn each.
Zizuza::Vec2<float> skyRotation(const Vector64& offset);

extern EnvironmentLinker* envLinker;
