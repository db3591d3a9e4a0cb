#include <gtest/gtest.h>

#include "SceneAnalyzer.h"
#include "core/PluginIds.h"
#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace analyzertest {

using namespace plugintest;

class BreakingThread : public BaseThread
{
public:
    Bool TestBreak() override { return true; }
};

// A render range of frames first to last at 30 frames per second (range mode 0), or mode 1
// around the record's frame.
void setRange(BaseDocument* doc, Int32 mode, Int32 first, Int32 last, Float fps = 30.0)
{
    BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
    rd->SetFloat(RDATA_FRAMERATE, fps);
    rd->SetInt32(5016, mode);
    rd->SetTime(5017, BaseTime(Float(first), 30.0));
    rd->SetTime(5018, BaseTime(Float(last), 30.0));
}

VideoPostStruct recordAt(Int32 frame)
{
    VideoPostStruct record;
    record.fps = 30;
    record.time = BaseTime(Float(frame), 30.0);
    return record;
}

class SceneAnalyzerTest : public PluginTest
{
protected:
    void SetUp() override { ASSERT_TRUE(registerMaterialsAndShaders()); }

    // Top level: "Still" (0.), "Mover" (1.), the null "Group" (2.) with the child "Inner"
    // (2.0.), "Glowing" (3.) with an emission shader in its material.
    BaseDocument* scene()
    {
        SceneBuilder b(session->newDocument());
        b.material("glow", Mmaterial).shader(2001, ID_TEXTURE_EMISSION)
            .box("Still", Vector64(10))
            .box("Mover", Vector64(10))
            .animate({{0.0, Vector64(0)}, {4.0, Vector64(100, 0, 0)}})
            .null("Group")
            .begin()
            .box("Inner", Vector64(5))
            .end()
            .box("Glowing", Vector64(10))
            .tag(texture("glow"));
        return b.document();
    }

    SceneAnalyzer analyzer;
};

TEST_F(SceneAnalyzerTest, AnimatedAndEmittingObjectsBecomeMovableNullsGetNoHolder)
{
    BaseDocument* doc = scene();
    setRange(doc, 0, 0, 4);
    VideoPostStruct record = recordAt(2);
    ASSERT_EQ(analyzer.initScene(doc, &record), 1);
    EXPECT_EQ(analyzer.fromFrame, 0);
    EXPECT_EQ(analyzer.toFrame, 4);
    analyzer.advance(60000.0, &record);
    EXPECT_EQ(analyzer.progress(), 100.0);
    EXPECT_EQ(analyzer.passCount, 5);
    EXPECT_EQ(analyzer.documentCopy(), nullptr) << "a finished analysis frees its copy";

    const std::pair<const char*, Int32> verdicts[] = {{"0.", 0}, {"1.", 1}, {"2.0.", 0}, {"3.", 1}, {"9.", 1}};
    for (const auto& [path, group] : verdicts)
        EXPECT_EQ(analyzer.getMeshNo(String(path)), group) << path;
    EXPECT_EQ(analyzer.findObjData(String("2.")), nullptr) << "the null has no holder";
    EXPECT_EQ(analyzer.holderCount(), 4);
    analyzer.setAllMovable(1);
    EXPECT_EQ(analyzer.getMeshNo(String("0.")), 1);
}

TEST_F(SceneAnalyzerTest, RangesBreaksAndRatesOfZero)
{
    BaseDocument* doc = scene();
    VideoPostStruct record = recordAt(3);

    // A single frame: no progress, so the driver makes everything movable.
    setRange(doc, 0, 3, 3);
    ASSERT_EQ(analyzer.initScene(doc, &record), 1);
    analyzer.advance(60000.0, &record);
    EXPECT_EQ(analyzer.progress(), 0.0);

    // Mode 1: the record's frame and its two neighbours.
    setRange(doc, 1, 0, 0);
    ASSERT_EQ(analyzer.initScene(doc, &record), 1);
    EXPECT_EQ(analyzer.fromFrame, 2);
    EXPECT_EQ(analyzer.toFrame, 4);
    analyzer.advance(60000.0, &record);
    EXPECT_EQ(analyzer.passCount, 3);
    EXPECT_EQ(analyzer.progress(), 100.0);

    // The render thread's break ends the analysis unfinished.
    BreakingThread breaking;
    record.thread = &breaking;
    setRange(doc, 0, 0, 4);
    ASSERT_EQ(analyzer.initScene(doc, &record), 1);
    analyzer.advance(60000.0, &record);
    EXPECT_LT(analyzer.progress(), 100.0);
    EXPECT_EQ(consoleCount("User break!"), 1);
    analyzer.free();
    record.thread = nullptr;

    // A frame rate of 0 gives no time to step to and no estimate, and no fault.
    setRange(doc, 0, 0, 2, 0.0);
    ASSERT_EQ(analyzer.initScene(doc, &record), 1);
    analyzer.advance(60000.0, &record);
    EXPECT_EQ(analyzer.documentCopy(), nullptr);

    EXPECT_EQ(analyzer.initScene(nullptr, &record), 0);
    EXPECT_EQ(analyzer.advance(60000.0, &record), 0);
}

TEST_F(SceneAnalyzerTest, MixMaterialsAreFollowedOnceEach)
{
    SceneBuilder b(session->newDocument());
    b.material("glow", Mmaterial).shader(2001, ID_TEXTURE_EMISSION).material("plain", Mmaterial);
    b.material("mixA", ID_ZIZUZA_MIX_MATERIAL).material("mixB", ID_ZIZUZA_MIX_MATERIAL);
    BaseMaterial* mixA = b.materialNamed("mixA");
    BaseMaterial* mixB = b.materialNamed("mixB");
    // Two mixes that link each other, and the plain material.
    mixA->GetDataInstance()->SetLink(1271, mixB);
    mixB->GetDataInstance()->SetLink(1271, mixA);
    mixB->GetDataInstance()->SetLink(1272, b.materialNamed("plain"));
    EXPECT_EQ(SceneAnalyzer::matHasZizuzaThings(mixA), 0);
    mixB->GetDataInstance()->SetLink(1272, b.materialNamed("glow"));
    EXPECT_EQ(SceneAnalyzer::matHasZizuzaThings(mixA), 1) << "through the other mix";
    EXPECT_EQ(SceneAnalyzer::matHasZizuzaThings(nullptr), 0);
}

} // namespace analyzertest
